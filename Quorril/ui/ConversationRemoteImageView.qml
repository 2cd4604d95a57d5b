import QtQuick
import Quorril.Ui

// One image by URL with its own loading and failure displays.
// Shared by the conversation's image attachments and the image preview.
Item {
    id: root
    required property url url
    property bool fill: false
    required property real loadingHeight
    required property string loadingText
    required property string failedText

    readonly property int loadState: loader.state
    implicitHeight: loader.isLoaded ? 0 : loadingHeight

    ConversationRemoteImageLoader {
        id: loader
    }
    Component.onCompleted: { loader.url = root.url; loader.load() }
    onUrlChanged: loader.url = root.url

    ConversationRemoteImageItem {
        anchors.fill: parent
        loader: loader
        fill: root.fill
        visible: loader.isLoaded
    }

    Rectangle {
        visible: !loader.isLoaded && !loader.isFailed
        anchors.centerIn: parent
        width: parent.width
        height: Math.max(parent.height, root.loadingHeight)
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.04)
        Column {
            anchors.centerIn: parent
            spacing: 9
            ActivityIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 20; height: 20
                color: VantelleConversationTheme.bronze
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.loadingText
                textFormat: Text.PlainText
                font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium
                color: VantelleConversationTheme.secondaryInk
            }
        }
    }

    Rectangle {
        visible: loader.isFailed
        anchors.centerIn: parent
        width: parent.width
        height: Math.max(parent.height, root.loadingHeight)
        color: VantelleConversationTheme.imagePlaceholder
        Column {
            anchors.centerIn: parent
            spacing: 8
            SymbolImage {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "photo.badge.exclamationmark"
                color: VantelleConversationTheme.bronze
                width: 28; height: 28
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.failedText
                textFormat: Text.PlainText
                font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium
                color: VantelleConversationTheme.bronze
            }
        }
    }
}
