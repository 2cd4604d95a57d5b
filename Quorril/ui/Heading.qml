import QtQuick
import Quorril.Ui

// A window's heading: one line of ink, shrunk to fit its width down to the
// headline size before it elides.
Text {
    textFormat: Text.PlainText
    color: VantelleConversationTheme.ink
    font.pixelSize: VantelleConversationTheme.titleSize
    font.weight: Font.DemiBold
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: VantelleConversationTheme.headlineSize
    elide: Text.ElideRight
}
