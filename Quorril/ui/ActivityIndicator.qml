import QtQuick
import Quorril.Ui

// A busy ring of ten dots that light up one after another, like the
// platform's activity indicator, stepped by the program's paced animation
// clock and only while it can be seen. (Qt's BusyIndicator asks for a new
// frame after every frame, which the software renderer never holds back.)
Item {
    id: indicator
    property color color: VantelleConversationTheme.ink
    implicitWidth: 16
    implicitHeight: 16

    // Runs from 0 to 20 once every two seconds: the lit half of the ring
    // grows for ten steps and shrinks for ten.
    property real phase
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
            // Qt 6.4's checker does not let a delegate see the ids of its file.
            readonly property ActivityIndicator ring: indicator // qmllint disable unqualified
            readonly property real diameter: Math.min(ring.width, ring.height)
            readonly property real angle: index * Math.PI / 5
            width: diameter / 5
            height: width
            radius: width / 2
            x: ring.width / 2 + (diameter - width) / 2 * Math.sin(angle) - width / 2
            y: ring.height / 2 - (diameter - width) / 2 * Math.cos(angle) - height / 2
            color: ring.color
            // Growing: dots 0..step are lit; shrinking: dots step-10..9 are lit.
            opacity: ring.step < 10 ? (index <= ring.step ? 1 : 0)
                                    : (index > ring.step - 10 ? 1 : 0)
        }
    }
}
