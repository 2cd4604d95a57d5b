import QtQuick
import Quorril.Ui

// Stands in for the edge-dock indicator view: a plain door frame.
Rectangle {
    property string edge: "left"
    property real characterScale: 1.0
    color: VantelleConversationTheme.doorWood
    radius: 2.5
    Rectangle {
        width: 3
        height: parent.height - 6
        anchors.verticalCenter: parent.verticalCenter
        x: parent.edge === "left" ? 0 : parent.width - width
        color: VantelleConversationTheme.doorOpening
    }
}
