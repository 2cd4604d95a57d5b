import QtQuick
import Quorril.Ui

// The sign-in view's primary button: a white label on a bronze plate that
// fades while pressed and further while disabled. The look is the kit's
// filled button.
Button {
    // Whether the button takes a press, as the view sets it through `enabled`.
    readonly property bool isEnabled: enabled

    variant: Button.Filled
}
