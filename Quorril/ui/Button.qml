import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's push button, one interface for every view: `text`, `symbol`,
// `enabled`, `onClicked`, drawn by `variant`:
//   "filled"    a plate in `accent` (bronze) with a white label: the primary action
//   "outlined"  a faint bronze plate with a bronze border
//   "secondary" a warm plate with a warm border and an ink label (cancel)
//   "plate"     the card-action plate (pet card, conversation cards)
//   "tab"       one tab of a tab bar, bronze while `checked`
//   "round"     a round plate on a soft shadow; `highlighted` makes it bronze
//   "scrim"     a dark translucent capsule over a picture, white label
//   "option"    one row of a list to choose from, tinted while `checked`
//   "plain"     the symbol and label alone, in `tint`
// `busy` puts a spinner in front of the label; `toolTip` shows in the kit's
// tooltip (named "<button>.tip") while the pointer rests on the button. A
// label too wide for the button shrinks down to `minimumPixelSize`, then
// elides.
T.AbstractButton {
    id: button
    property string variant: "filled"
    // A round button drawn in bronze: the main action of a row.
    property bool highlighted: false
    property string symbol
    property real symbolSize: 13
    property bool symbolAfterText: false
    property bool busy: false
    property string toolTip
    property color accent: VantelleTheme.bronze
    property real radius: variant === "round" || variant === "scrim" ? Math.min(width, height) / 2
                        : variant === "plate" ? VantelleTheme.cardActionCornerRadius
                        : variant === "tab" || variant === "secondary" ? 7 : variant === "option" ? 9 : 12
    readonly property bool filled: variant === "filled" || variant === "scrim" || (variant === "round" && highlighted)
                                   || (variant === "tab" && checked)
    // The colour of the symbol and the label.
    property color tint: filled ? VantelleTheme.white
                       : variant === "plain" || variant === "tab" || variant === "secondary" || variant === "option"
                         ? VantelleTheme.ink
                       : accent
    // The plate's opacity by state, and its border's.
    property real fillOpacity: variant === "filled" ? (!enabled ? 0.38 : pressed ? 0.82 : 1)
                             : variant === "outlined" ? (!enabled ? 0.035 : pressed ? 0.14 : 0.07)
                             : variant === "plate" ? VantelleTheme.cardActionFill(pressed).a
                             : variant === "tab" ? (checked ? 1 : 0)
                             : variant === "round" ? (highlighted ? 1 : 0.82)
                             : variant === "scrim" ? 0.3
                             : variant === "option" ? (checked ? 0.11 : 0.66) : 0
    property real borderOpacity: variant === "outlined" ? (enabled ? 0.24 : 0.12)
                               : variant === "plate" ? VantelleTheme.cardActionBorder.a
                               : variant === "option" && checked ? 0.24
                               : variant === "option" ? 0.08 : variant === "secondary" ? 1 : 0
    property real minimumPixelSize: font.pixelSize

    focusPolicy: Qt.NoFocus
    hoverEnabled: toolTip !== ""
    spacing: 8
    font.pixelSize: 13
    font.weight: Font.DemiBold
    opacity: enabled || variant === "filled" || variant === "outlined" || variant === "secondary" ? 1 : 0.42
    Accessible.name: text !== "" ? text : toolTip

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)

    contentItem: Item {
        readonly property real leading: spinner.visible ? spinner.width : icon.visible ? icon.width : 0
        implicitWidth: leading + (label.visible ? label.implicitWidth + (leading > 0 ? button.spacing : 0) : 0)
        implicitHeight: Math.max(leading, label.visible ? label.implicitHeight : 0)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: button.spacing
            layoutDirection: button.symbolAfterText ? Qt.RightToLeft : Qt.LeftToRight
            Spinner {
                id: spinner
                visible: button.busy
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(12, button.symbolSize); height: width
                color: button.tint
            }
            SymbolImage {
                id: icon
                visible: !button.busy && button.symbol !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: button.symbolSize; height: width
                name: button.symbol
                color: button.tint
            }
            Text {
                id: label
                readonly property real room: button.availableWidth
                                             - (row.parent.leading > 0 ? row.parent.leading + row.spacing : 0)
                visible: button.text !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, room))
                text: button.text
                textFormat: Text.PlainText
                font: button.font
                color: button.tint
                fontSizeMode: button.minimumPixelSize < button.font.pixelSize ? Text.HorizontalFit : Text.FixedSize
                minimumPixelSize: button.minimumPixelSize
                elide: Text.ElideRight
            }
        }
    }

    background: Item {
        // The round plate's soft shadow, two points below it.
        Rectangle {
            visible: button.variant === "round"
            x: -1; y: 2
            width: parent.width + 2; height: parent.height + 2
            radius: width / 2
            color: button.highlighted ? VantelleTheme.withOpacity(VantelleTheme.bronze, 0.16)
                                      : VantelleTheme.withOpacity(VantelleTheme.shadow, 0.06)
        }
        Rectangle {
            objectName: "plate"
            readonly property bool whitePlate: (button.variant === "round" && !button.highlighted)
                                               || (button.variant === "option" && !button.checked)
            visible: button.variant !== "plain"
            anchors.fill: parent
            radius: button.radius
            color: whitePlate ? VantelleTheme.withOpacity(VantelleTheme.white, button.fillOpacity)
                 : button.variant === "secondary" ? VantelleTheme.warmSurface
                 : button.variant === "scrim" ? VantelleTheme.withOpacity(VantelleTheme.black, button.fillOpacity)
                 : VantelleTheme.fade(button.accent, button.fillOpacity)
            border.width: whitePlate || button.variant === "secondary" || button.variant === "outlined"
                          || button.variant === "option" ? 0.8
                        : button.variant === "plate" ? VantelleTheme.cardActionBorderWidth
                        : button.variant === "scrim" ? 0.7 : 0
            border.color: button.variant === "option" ? VantelleTheme.fade(button.accent, button.borderOpacity)
                        : whitePlate ? VantelleTheme.withOpacity(VantelleTheme.warmBorder, 0.9)
                        : button.variant === "secondary" ? VantelleTheme.fade(VantelleTheme.warmBorder, button.borderOpacity)
                        : button.variant === "scrim" ? VantelleTheme.withOpacity(VantelleTheme.white, 0.28)
                        : VantelleTheme.fade(button.accent, button.borderOpacity)
        }
    }

    HoverHandler {
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
    }
    ToolTip {
        // Named after the button, for a test to find.
        objectName: button.objectName !== "" ? button.objectName + ".tip" : ""
        visible: button.hovered && button.toolTip !== ""
        text: button.toolTip
    }
}
