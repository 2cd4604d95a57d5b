import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's slider: a thin bronze track filled up to a small white knob,
// which hides while the slider is disabled.
T.Slider {
    id: slider

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitHandleHeight + topPadding + bottomPadding)
    padding: 0

    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.availableWidth
        height: 3
        radius: 1.5
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.18)
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 1.5
            color: slider.enabled ? VantelleConversationTheme.bronze : VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.4)
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        implicitWidth: 10
        implicitHeight: 10
        radius: 5
        visible: slider.enabled
        color: VantelleConversationTheme.white
        border.color: VantelleConversationTheme.bronze
        border.width: 1
    }
}
