import QtQuick
import Quorril.Ui

// A labelled date or time field: the components typed as text. The value is
// taken when editing ends; text that is no date or time goes back to the value.
Column {
    id: field
    property string label
    property string value
    property string mask
    property real fieldWidth: 100
    signal submitted(string text)

    spacing: VantelleConversationTheme.spacingXS

    Text {
        text: field.label
        color: VantelleConversationTheme.secondaryInk
        font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium
    }
    TextField {
        id: input
        variant: TextField.White
        width: field.fieldWidth
        height: 30
        text: field.value
        inputMask: field.mask
        font.family: "monospace"
        onEditingFinished: {
            field.submitted(text)
            text = Qt.binding(() => field.value)
        }
    }
}
