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
    signal submitted(string text)

    TypedValue {
        id: typed
        textField: input
        valueText: field.value
        // Text the mask does not accept yet is not sent; the value did not
        // take text that is no date or time.
        onOffered: (text) => {
            if (text === input.text && !input.acceptableInput)
                return
            field.submitted(text)
            if (field.value === text)
                typed.accept()
        }
    }

    // Ends the typing, as leaving the field does: the form's action calls it
    // first, so that the field shows the value the action uses.
    function commitText() {
        submitted(input.text)
        typed.restore()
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
        onTextEdited: typed.follow()
        onEditingFinished: field.commitText()
    }
}
