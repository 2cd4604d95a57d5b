import QtQuick
import Quorril.Ui

// A plain bronze text link; its press area reaches a little beyond the text.
Text {
    id: link
    signal clicked()

    textFormat: Text.PlainText
    font.pixelSize: VantelleConversationTheme.footnoteSize
    font.weight: Font.Medium
    color: VantelleConversationTheme.bronze
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: link.clicked()

    MouseArea {
        anchors.fill: parent
        anchors.margins: -4
        enabled: link.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
