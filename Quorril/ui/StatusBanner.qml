import QtQuick
import Quorril.Ui

// A success or error banner: a symbol and the message in the banner's tone.
Rectangle {
    id: banner
    required property string kind
    required property string message
    readonly property color tone: kind === "error" ? VantelleConversationTheme.errorInk : VantelleConversationTheme.bronze

    objectName: kind + "Banner"
    height: row.height + 18
    radius: 10
    color: VantelleConversationTheme.withOpacity(kind === "error" ? VantelleConversationTheme.systemRed : VantelleConversationTheme.bronze, 0.07)

    Row {
        id: row
        x: 11
        y: 9
        width: parent.width - 22
        spacing: 8
        SymbolImage {
            name: banner.kind === "error" ? "exclamationmark.circle.fill" : "checkmark.circle.fill"
            color: banner.tone
            width: 13
            height: 13
        }
        Text {
            objectName: "bannerMessage"
            width: parent.width - 21
            text: banner.message
            wrapMode: Text.Wrap
            font.pixelSize: VantelleConversationTheme.calloutSize
            font.weight: Font.Medium
            color: banner.tone
        }
    }
}
