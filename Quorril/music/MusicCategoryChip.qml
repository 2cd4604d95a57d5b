import QtQuick
import QtQuick.Controls
import Quorril.Ui
import Quorril.Music

// One category chip of the sutra rail: a capsule, bronze with a check mark
// when selected.
Item {
    id: chip
    property string title
    property bool selected: false
    property bool disabled: false
    signal activated()

    width: row.implicitWidth + 22
    height: 26
    opacity: disabled ? 0.6 : 1
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: -1
        radius: height / 2
        visible: chip.selected
        color: VantelleTheme.withOpacity(VantelleTheme.bronze, 0.18)
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.selected ? VantelleTheme.bronze : VantelleTheme.withOpacity(VantelleTheme.white, 0.76)
        border.width: 0.7
        border.color: chip.selected ? VantelleTheme.bronze : VantelleTheme.withOpacity(VantelleTheme.warmBorder, 0.9)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        SymbolImage {
            visible: chip.selected
            anchors.verticalCenter: parent.verticalCenter
            width: 8.5
            height: 8.5
            name: "checkmark"
            color: VantelleTheme.white
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.title
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: chip.selected ? VantelleTheme.white : VantelleTheme.secondaryInk
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: !chip.disabled
        onClicked: chip.activated()
    }
}
