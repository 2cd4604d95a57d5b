import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// Asks before an action that cannot be undone: a title, a message, a cancel
// and a confirming button, on a card in the middle of the window. While
// `presented` the whole window is dimmed and takes no input; a press beside
// the card cancels. The view binds `presented` to its model and answers
// `confirmed` and `cancelled`, which do not close the card themselves.
Popup {
    id: dialog
    property bool presented: false
    property string title
    property string message
    property string cancelText
    property string confirmText
    // The confirming button in the red of deleting.
    property bool destructive: false
    signal confirmed()
    signal cancelled()

    // Placed as centring anchors place an item, on whole points.
    function half(size) { return Math.floor(size) % 2 ? (size + 1) / 2 : size / 2 }
    parent: T.Overlay.overlay
    x: parent ? half(parent.width) - half(width) : 0
    y: parent ? half(parent.height) - half(implicitHeight) : 0
    width: 300
    padding: 20
    modal: true
    closePolicy: T.Popup.CloseOnPressOutside
    onPresentedChanged: presented ? open() : close()
    Component.onCompleted: if (presented) open()
    onClosed: if (presented) cancelled()

    T.Overlay.modal: Rectangle {
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.black, 0.18)
    }
    background: Rectangle {
        // Named after the dialog, for a test to find.
        objectName: dialog.objectName !== "" ? dialog.objectName + ".card" : ""
        radius: 14
        color: VantelleConversationTheme.white
        border.width: 0.8
        border.color: VantelleConversationTheme.warmBorder
    }
    contentItem: Column {
        spacing: VantelleConversationTheme.spacingM
        Text {
            width: dialog.availableWidth
            text: dialog.title
            color: VantelleConversationTheme.ink
            font.pixelSize: VantelleConversationTheme.headlineSize; font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        Text {
            width: dialog.availableWidth
            text: dialog.message
            color: VantelleConversationTheme.secondaryInk
            font.pixelSize: VantelleConversationTheme.calloutSize
            wrapMode: Text.WordWrap
        }
        Row {
            anchors.right: parent.right
            spacing: VantelleConversationTheme.spacingS
            topPadding: VantelleConversationTheme.spacingXS
            Button {
                objectName: "cancelButton"
                variant: Button.Secondary
                height: 28
                leftPadding: 14
                rightPadding: 14
                font.pixelSize: VantelleConversationTheme.calloutSize
                font.weight: Font.Normal
                text: dialog.cancelText
                onClicked: dialog.cancelled()
            }
            Button {
                objectName: "confirmButton"
                height: 28
                leftPadding: 14
                rightPadding: 14
                font.pixelSize: VantelleConversationTheme.calloutSize
                destructive: dialog.destructive
                text: dialog.confirmText
                onClicked: dialog.confirmed()
            }
        }
    }
}
