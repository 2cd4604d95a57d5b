import QtQuick
import Quorril.Ui

// The plate behind a card-action button: a softly tinted rounded rectangle
// that darkens while pressed. Put the label inside; it is drawn in bronze.
Rectangle {
    id: surface
    property bool isPressed: false
    readonly property color contentColor: VantelleTheme.bronze

    radius: VantelleTheme.cardActionCornerRadius
    color: VantelleTheme.cardActionFill(isPressed)
    border.color: VantelleTheme.cardActionBorder
    border.width: VantelleTheme.cardActionBorderWidth
}
