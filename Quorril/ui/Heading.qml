import QtQuick
import Quorril.Ui

// A window's heading: one line of ink, shrunk to fit its width down to the
// headline size before it elides.
Text {
    textFormat: Text.PlainText
    color: VantelleTheme.ink
    font.pixelSize: VantelleTheme.titleSize
    font.weight: Font.DemiBold
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: VantelleTheme.headlineSize
    elide: Text.ElideRight
}
