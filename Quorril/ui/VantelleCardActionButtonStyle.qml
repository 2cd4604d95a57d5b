import QtQuick
import Quorril.Ui

// The pet's card-action button: the label on a softly tinted bronze plate
// that darkens while pressed, the whole plate taking the click. The look is
// the kit's card-action plate; the hover strip and the interaction card use it.
Button {
    variant: Button.Action
}
