pragma ComponentBehavior: Bound
import QtQuick
import Quorril.Ui

// The three dots of a reply still streaming in, lit in turn at the paced
// rate; one element for assistive technologies, read as `accessibilityText`.
Row {
    id: indicator
    property string accessibilityText
    property int phase: 0

    spacing: 3
    Accessible.role: Accessible.Indicator
    Accessible.name: accessibilityText
    Timer {
        running: indicator.FramePacing.running; repeat: true; interval: 320
        onTriggered: indicator.phase = (indicator.phase + 1) % 3
    }
    Repeater {
        model: 3
        Rectangle {
            required property int index
            anchors.verticalCenter: parent.verticalCenter
            width: 4; height: 4; radius: width / 2
            color: VantelleConversationTheme.bronze
            opacity: index === indicator.phase ? 1 : 0.28
        }
    }
}
