import QtQuick
import Quorril.Ui

// One of the two large buttons of the meditation column: the filled primary
// button, or with `isPrimary` false the outlined one beside it. The kit draws
// both; this names the pair and which of them a button is.
Button {
    property bool isPrimary: false

    variant: isPrimary ? Button.Primary : Button.Outlined
}
