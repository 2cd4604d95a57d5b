import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's popup: a white card with a warm border, sized by its content.
T.Popup {
    id: popup

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 12

    background: Rectangle {
        radius: 10
        color: VantelleConversationTheme.white
        border.color: VantelleConversationTheme.warmBorder
        border.width: 0.8
    }
}
