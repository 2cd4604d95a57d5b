import QtQuick
import Quorril.Ui

// The character's glyph on a bronze disc, at the head of a feature window.
// A Chinese glyph is one character; the English one is a word, set small.
Rectangle {
    id: monogram
    property alias text: glyph.text
    property bool chinese

    width: 42
    height: 42
    radius: width / 2
    color: VantelleConversationTheme.bronze

    Text {
        id: glyph
        anchors.centerIn: parent
        textFormat: Text.PlainText
        font.family: "serif"
        font.pixelSize: monogram.chinese ? VantelleConversationTheme.headlineSize : 8
        font.weight: Font.DemiBold
        color: VantelleConversationTheme.white
    }
}
