import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// A picture by address that opens on a click: the picture on a faint plate,
// a line while it loads, a symbol and a line if it fails.
T.AbstractButton {
    id: control
    property url url
    property string loadingText
    property string failedText

    focusPolicy: Qt.NoFocus
    clip: true

    // Built at once rather than deferred, since it holds ids.
    background: Item { // qmllint disable deferred-property-id
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.ink, 0.045)
        }
        ConversationRemoteImageLoader {
            id: loader
            url: control.url
        }
        ConversationRemoteImageItem {
            anchors.fill: parent
            visible: loader.isLoaded
            loader: loader
        }
        Column {
            anchors.centerIn: parent
            visible: !loader.isLoaded
            spacing: VantelleConversationTheme.spacingS
            SymbolImage {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: loader.isFailed
                name: "photo.badge.exclamationmark"
                color: VantelleConversationTheme.bronze
                width: 28; height: 28
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: loader.isFailed ? control.failedText : control.loadingText
                textFormat: Text.PlainText
                font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium
                color: VantelleConversationTheme.bronze
            }
        }
    }

    HoverHandler {
        enabled: control.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
