import QtQuick
import Quorril.Ui

// A card-action button: the whole plate, not only the label, takes the press.
Item {
    id: button
    property alias text: label.text
    property alias font: label.font
    readonly property bool pressed: area.pressed
    signal clicked()

    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 14

    VantelleCardActionSurface {
        anchors.fill: parent
        isPressed: area.pressed
    }
    Text {
        id: label
        anchors.centerIn: parent
        color: VantelleTheme.bronze
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
