import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's scroll bar: a slim rounded handle that shows while the view
// scrolls (always with `policy: T.ScrollBar.AlwaysOn`) and fades out after.
T.ScrollBar {
    id: bar

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 2
    visible: policy !== T.ScrollBar.AlwaysOff
    minimumSize: orientation === Qt.Horizontal ? height / width : width / height

    contentItem: Rectangle {
        implicitWidth: bar.interactive ? 6 : 2
        implicitHeight: bar.interactive ? 6 : 2
        radius: width / 2
        color: bar.pressed ? VantelleConversationTheme.scrollHandlePressed : VantelleConversationTheme.scrollHandle
        opacity: 0

        states: State {
            name: "active"
            when: bar.policy === T.ScrollBar.AlwaysOn || (bar.active && bar.size < 1)
            PropertyChanges { bar.contentItem.opacity: 0.75 }
        }
        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: bar.contentItem; property: "opacity"; to: 0; duration: 200 }
            }
        }
    }
}
