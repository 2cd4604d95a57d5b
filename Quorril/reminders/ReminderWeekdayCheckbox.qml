import QtQuick
import Quorril.Ui

// One weekday of the weekly schedule; the whole cell takes clicks.
Item {
    id: box
    property string title
    property bool checked: false
    signal clicked()

    implicitHeight: 24
    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.checked: checked

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        SymbolImage {
            name: box.checked ? "checkmark.square.fill" : "square"
            color: box.checked ? VantelleTheme.bronze : VantelleTheme.secondaryInk
            width: 15; height: 15
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            width: box.width - 21
            text: box.title
            color: VantelleTheme.ink
            font.pixelSize: 11; font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: box.clicked()
    }
}
