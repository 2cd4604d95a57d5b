import QtQuick

// A circular busy indicator drawn with plain shapes: an arc of dots that
// turns while running, and does no work otherwise.
Item {
    id: spinner
    property color color: "white"
    property bool running: visible
    implicitWidth: 20
    implicitHeight: 20

    Repeater {
        model: 8
        Rectangle {
            required property int index
            readonly property real angle: index * Math.PI / 4
            width: spinner.width * 0.16; height: width; radius: width / 2
            color: spinner.color
            opacity: 0.25 + 0.75 * index / 7
            x: spinner.width / 2 + Math.sin(angle) * (spinner.width / 2 - width / 2) - width / 2
            y: spinner.height / 2 - Math.cos(angle) * (spinner.height / 2 - width / 2) - width / 2
        }
    }
    RotationAnimator on rotation {
        running: spinner.running && spinner.visible
        from: 0; to: 360; duration: 1000
        loops: Animation.Infinite
    }
}
