import QtQuick
import Quorril.Ui

// A labelled date or time field: the components typed as text. A typed date
// or time counts at once, as the form's buttons take no focus and so never end
// the editing; while the text is no date or time, the value from before the
// typing counts, and the text goes back to it when editing ends.
Column {
    id: field
    property string label
    property string value
    property string mask
    property real fieldWidth: 100
    // The value shown when the typing began; empty while the text shows the value.
    property string valueBeforeTyping
    property bool takingTypedText: false
    signal submitted(string text)

    // A value set from elsewhere ends the typing.
    onValueChanged: if (!takingTypedText) restoreText()

    function restoreText() {
        valueBeforeTyping = ""
        input.text = Qt.binding(() => field.value)
    }
    function followText() {
        if (valueBeforeTyping === "") {
            valueBeforeTyping = value
            // The text is the user's own until editing ends: the value taken
            // from it must not rewrite it under the caret.
            input.text = input.text
        }
        takingTypedText = true
        if (input.acceptableInput)
            submitted(input.text)
        // The value did not take the text: it is no date or time.
        if (value !== input.text && value !== valueBeforeTyping)
            submitted(valueBeforeTyping)
        takingTypedText = false
    }

    spacing: VantelleConversationTheme.spacingXS

    Text {
        text: field.label
        color: VantelleConversationTheme.secondaryInk
        font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium
    }
    TextField {
        id: input
        objectName: "fieldInput"
        variant: TextField.White
        width: field.fieldWidth
        height: 30
        text: field.value
        inputMask: field.mask
        font.family: "monospace"
        onTextEdited: field.followText()
        onEditingFinished: {
            field.submitted(text)
            field.restoreText()
        }
    }
}
