import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's text area: ink text with a bronze selection, the placeholder in
// faded secondary ink, no plate of its own (its view draws the box).
T.TextArea {
    id: area

    implicitWidth: Math.max(contentWidth + leftPadding + rightPadding,
                            implicitBackgroundWidth + leftInset + rightInset,
                            placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(contentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight + topInset + bottomInset,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    padding: 6
    leftPadding: padding + 4
    color: VantelleConversationTheme.textInputForeground
    selectionColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronzeHighlight, 0.45)
    selectedTextColor: VantelleConversationTheme.textInputForeground
    placeholderTextColor: VantelleConversationTheme.placeholderInk

    Text {
        id: placeholder
        x: area.leftPadding
        y: area.topPadding
        width: area.width - area.leftPadding - area.rightPadding
        height: area.height - area.topPadding - area.bottomPadding
        text: area.placeholderText
        textFormat: Text.PlainText
        font: area.font
        color: area.placeholderTextColor
        verticalAlignment: area.verticalAlignment
        elide: Text.ElideRight
        visible: !area.length && !area.preeditText
    }
}
