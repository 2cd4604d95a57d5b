import QtQuick
import QtQuick.Controls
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

    spacing: 6

    Text {
        text: field.label
        color: VantelleTheme.secondaryInk
        font.pixelSize: 11; font.weight: Font.Medium
    }
    TextField {
        id: input
        width: field.fieldWidth
        height: 30
        text: field.value
        inputMask: field.mask
        color: VantelleTheme.textInputForeground
        selectionColor: VantelleTheme.withOpacity(VantelleTheme.textInputTint, 0.35)
        selectedTextColor: VantelleTheme.textInputForeground
        font.pixelSize: 13
        font.family: "monospace"
        leftPadding: 8; rightPadding: 8
        background: Rectangle {
            radius: 6
            color: VantelleTheme.white
            border.width: input.activeFocus ? 1.2 : 0.8
            border.color: input.activeFocus ? VantelleTheme.textInputTint : VantelleTheme.warmBorder
        }
        onEditingFinished: {
            field.submitted(text)
            text = Qt.binding(() => field.value)
        }
    }
}
