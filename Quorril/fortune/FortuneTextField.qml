import QtQuick
import QtQuick.Controls
import Quorril.Ui

// The forms' single-line field: warm surface, warm border, ink text, bronze caret.
TextField {
    id: field
    property real fillOpacity: 0.7

    font.pixelSize: 12
    color: VantelleTheme.textInputForeground
    selectionColor: VantelleTheme.withOpacity(VantelleTheme.textInputTint, 0.3)
    selectedTextColor: VantelleTheme.ink
    placeholderTextColor: VantelleTheme.withOpacity(VantelleTheme.secondaryInk, 0.72)
    leftPadding: 11
    rightPadding: 11
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    implicitHeight: 36
    background: Rectangle {
        radius: 9
        color: VantelleTheme.withOpacity(VantelleTheme.warmSurface, field.fillOpacity)
        border.color: field.activeFocus ? VantelleTheme.withOpacity(VantelleTheme.bronze, 0.6) : VantelleTheme.warmBorder
        border.width: 0.8
    }
}
