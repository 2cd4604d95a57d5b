import QtQuick
import QtQuick.Templates as T

// Lets what is typed into a field count at once: the kit's buttons take no
// focus, so clicking a form's action never ends the editing. While the text
// is no value, the value from before the typing counts again.
// The text gives way to the value when restore() is called (editing ended)
// or the value is set from elsewhere.
QtObject {
    id: typed

    required property T.TextField textField
    // The value as the field shows it.
    required property string valueText
    // Offers a text to be the value: a handler that finds it is one makes it
    // the value and calls accept().
    signal offered(string text)

    // The value shown when the typing began; null while the text shows the value.
    property var textBeforeTyping: null
    property bool taking: false
    property bool accepted: false

    function accept() { accepted = true }
    function take(text) {
        accepted = false
        offered(text)
        return accepted
    }

    onValueTextChanged: if (!taking) restore()

    function restore() {
        textBeforeTyping = null
        textField.text = Qt.binding(() => typed.valueText)
    }
    // Call on each edit.
    function follow() {
        if (textBeforeTyping === null) {
            textBeforeTyping = valueText
            // The text is the user's own until editing ends: the value taken
            // from it must not rewrite it under the caret.
            textField.text = textField.text
        }
        taking = true
        const taken = textField.text === valueText || take(textField.text)
        if (!taken && valueText !== textBeforeTyping)
            take(textBeforeTyping)
        taking = false
    }
}
