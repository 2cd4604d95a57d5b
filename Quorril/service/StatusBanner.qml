import QtQuick

// The sign-in view's success or error banner.
Rectangle {
    id: banner
    required property string kind
    required property string message
    required property QtObject viewModel
    required property QtObject theme
    readonly property color tone: kind === "error" ? Qt.rgba(0.66, 0.20, 0.16, 1) : theme.bronze

    objectName: kind + "Banner"
    height: row.height + 18
    radius: 10
    color: kind === "error" ? Qt.rgba(1, 0.23, 0.19, 0.07) : theme.withOpacity(theme.bronze, 0.07)

    Row {
        id: row
        x: 11
        y: 9
        width: parent.width - 22
        spacing: 8
        Image {
            source: banner.viewModel.icon(banner.kind === "error" ? "exclamationmark.circle.fill" : "checkmark.circle.fill")
            sourceSize: Qt.size(13, 13)
        }
        Text {
            objectName: "bannerMessage"
            width: parent.width - 21
            text: banner.message
            wrapMode: Text.Wrap
            font.pixelSize: 12
            font.weight: Font.Medium
            color: banner.tone
        }
    }
}
