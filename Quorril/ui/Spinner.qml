import QtQuick
import Quorril.Ui

// A small busy indicator: a dot that circles a faint ring while anyone can
// see it, stepped by the program's paced animation clock. Only the dot moves:
// turning the whole item would redraw the ring, transformed, every frame.
Item {
    id: spinner
    property color color: VantelleConversationTheme.white
    width: 12
    height: 12

    // Degrees clockwise from the top.
    property real angle
    NumberAnimation on angle {
        running: spinner.FramePacing.running
        from: 0; to: 360; duration: 900
        loops: Animation.Infinite
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.color: spinner.color
        border.width: 1.5
        opacity: 0.3
    }
    Rectangle {
        readonly property real orbit: (Math.min(spinner.width, spinner.height) - height) / 2
        width: 3; height: 3; radius: 1.5
        color: spinner.color
        x: spinner.width / 2 + orbit * Math.sin(spinner.angle * Math.PI / 180) - width / 2
        y: spinner.height / 2 - orbit * Math.cos(spinner.angle * Math.PI / 180) - height / 2
    }
}
