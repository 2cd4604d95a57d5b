import QtQuick
import Quorril.Ui

// A busy ring of ten dots that light up one after another, like the
// platform's activity indicator, stepped by the program's paced animation
// clock and only while it can be seen. (Qt's BusyIndicator asks for a new
// frame after every frame, which the software renderer never holds back.)
Item {
    id: indicator
    property color color: VantelleTheme.ink
    implicitWidth: 16
    implicitHeight: 16

    // Runs from 0 to 20 once every two seconds: the lit half of the ring
    // grows for ten steps and shrinks for ten.
    property real phase: 0
    readonly property int step: Math.floor(phase)

    NumberAnimation on phase {
        running: indicator.FramePacing.running
        from: 0; to: 20; duration: 2000
        loops: Animation.Infinite
    }

    Repeater {
        model: 10
        Rectangle {
            required property int index
            readonly property real ring: Math.min(indicator.width, indicator.height)
            readonly property real angle: index * Math.PI / 5
            width: ring / 5
            height: width
            radius: width / 2
            x: indicator.width / 2 + (ring - width) / 2 * Math.sin(angle) - width / 2
            y: indicator.height / 2 - (ring - width) / 2 * Math.cos(angle) - height / 2
            color: indicator.color
            // Growing: dots 0..step are lit; shrinking: dots step-10..9 are lit.
            opacity: indicator.step < 10 ? (index <= indicator.step ? 1 : 0)
                                         : (index > indicator.step - 10 ? 1 : 0)
        }
    }
}
