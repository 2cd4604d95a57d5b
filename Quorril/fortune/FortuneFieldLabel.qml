import QtQuick
import Quorril.Ui

// The small caption above a field or a group of chips.
Text {
    textFormat: Text.PlainText
    font.pixelSize: VantelleConversationTheme.footnoteSize
    font.weight: Font.DemiBold
    color: VantelleConversationTheme.secondaryInk
}
