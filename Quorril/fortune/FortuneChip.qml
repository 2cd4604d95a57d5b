import QtQuick
import Quorril.Ui

// A toggle chip: a symbol and its text, wrapped onto more lines rather than
// shrunk or cut, so that topics that begin alike stay apart; bronze when
// selected, a faint bronze tint otherwise. Text still cut after three lines
// shows whole in a tooltip.
Item {
    id: chip
    property string text
    property bool selected: false
    property string symbol: "circle"
    property string selectedSymbol: "checkmark.circle.fill"
    property real fontSize: 10.5
    property int spacing: 6
    property int leftPadding: 9
    property int rightPadding: 9
    property real fillOpacity: 0.06
    property real borderOpacity: 0.22
    property int minimumHeight: 31
    // Room kept free on the trailing side (the saved topic's delete part).
    property int trailingInset: 0
    readonly property color foreground: selected ? VantelleTheme.white : VantelleTheme.bronze
    signal clicked()

    implicitHeight: Math.max(minimumHeight, label.implicitHeight + 10)
    implicitWidth: leftPadding + icon.width + spacing + label.implicitWidth + rightPadding + trailingInset

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: selected
    Accessible.onPressAction: chip.clicked()

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: chip.selected ? VantelleTheme.bronze : VantelleTheme.withOpacity(VantelleTheme.bronze, chip.fillOpacity)
        border.color: VantelleTheme.withOpacity(VantelleTheme.bronze, chip.borderOpacity)
        border.width: 0.8
    }
    Row {
        id: row
        readonly property real available: chip.width - chip.leftPadding - chip.rightPadding - chip.trailingInset
        x: chip.leftPadding + Math.max(0, (available - width) / 2)
        anchors.verticalCenter: parent.verticalCenter
        spacing: chip.spacing
        SymbolImage {
            id: icon
            name: chip.selected ? chip.selectedSymbol : chip.symbol
            color: chip.foreground
            width: Math.round(chip.fontSize + 1)
            height: width
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            objectName: "chipText"
            text: chip.text
            textFormat: Text.PlainText
            width: Math.min(implicitWidth, row.available - icon.width - chip.spacing)
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            horizontalAlignment: lineCount > 1 ? Text.AlignLeft : Text.AlignHCenter
            font.pixelSize: Math.round(chip.fontSize)
            font.weight: Font.DemiBold
            color: chip.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        anchors.rightMargin: chip.trailingInset
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.clicked()
    }
    ToolTip {
        objectName: "chipToolTip"
        visible: area.containsMouse && label.truncated
        text: chip.text
    }
}
