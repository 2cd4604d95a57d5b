import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's push button, one interface for every view: `text`, `symbol`,
// `enabled`, `onClicked`, drawn by `variant`:
//   "filled"    a plate in `accent` (bronze) with a white label: the primary action
//   "outlined"  a faint bronze plate with a bronze border
//   "secondary" a warm plate with a warm border and an ink label (cancel)
//   "plate"     the card-action plate (pet card, conversation cards)
//   "soft"      a faint bronze capsule with a bronze label
//   "tab"       one tab of a tab bar, bronze while `checked`
//   "round"     a round plate on a soft shadow; `highlighted` makes it bronze
//   "scrim"     a dark translucent capsule over a picture, white label
//   "option"    one row of a list to choose from, tinted while `checked`
//   "badge"     a white plate, the symbol on a bronze badge before the label;
//               both light up while the pointer is over it
//   "card"      a white card on a soft shadow, the label wrapped onto up to
//               `maximumLineCount` lines and the symbol on a bronze disc at
//               its end
//   "picture"   `picture` (an item of the view's) filling a faint plate, the
//               label in a dark capsule at its lower trailing corner
//   "plain"     the symbol and label alone, in `tint`
// Each variant but "plain" has padding of its own, so a button given no size
// fits its content with room around it; a view that sets a size smaller than
// that sets `horizontalPadding` too. `busy` puts a spinner in front of the
// label; `toolTip` shows in the kit's tooltip (named "<button>.tip") while
// the pointer rests on the button, above it or, with `toolTipBelow`, below.
// `ring` draws a ring of that colour inside the plate's edge; `symbolOpacity`
// dims the symbol alone. A label too wide for the button shrinks down to
// `minimumPixelSize`, then elides.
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
    property bool toolTipBelow: false
    property color ring: "transparent"
    property real symbolOpacity: 1
    property color accent: VantelleTheme.bronze
    // Where the label sits in a button wider than it: Qt.AlignHCenter or Qt.AlignLeft.
    property int alignment: Qt.AlignHCenter
    property int maximumLineCount: variant === "card" ? 2 : 1
    property Item picture: null
    property real radius: variant === "round" || variant === "scrim" || variant === "soft" ? Math.min(width, height) / 2
                        : variant === "plate" ? VantelleTheme.cardActionCornerRadius
                        : variant === "tab" || variant === "secondary" ? 7 : variant === "option" ? 9
                        : variant === "badge" || variant === "picture" ? 11 : 12
    readonly property bool filled: variant === "filled" || variant === "scrim" || variant === "picture"
                                   || (variant === "round" && highlighted) || (variant === "tab" && checked)
    // The symbol stands on a shape of its own: a rounded badge or a disc.
    readonly property bool badged: variant === "badge" || variant === "card"
    // How far a badge has lit up under the pointer, eased in and out: its
    // plate, border, badge and shadow follow it together.
    property real badgeLight: variant === "badge" && hovered ? 1 : 0
    Behavior on badgeLight {
        enabled: button.variant === "badge"
        NumberAnimation { duration: 140; easing.type: Easing.OutCubic }
    }
    // The colour of the symbol and the label.
    property color tint: filled ? VantelleTheme.white
                       : variant === "plain" || variant === "tab" || variant === "secondary" || variant === "option"
                         || variant === "badge" || variant === "card" ? VantelleTheme.ink
                       : accent
    // The plate's opacity by state, and its border's.
    property real fillOpacity: variant === "filled" ? (!enabled ? 0.38 : pressed ? 0.82 : 1)
                             : variant === "outlined" ? (!enabled ? 0.035 : pressed ? 0.14 : 0.07)
                             : variant === "plate" ? VantelleTheme.cardActionFill(pressed).a
                             : variant === "soft" ? 0.07
                             : variant === "tab" ? (checked ? 1 : 0)
                             : variant === "round" ? (highlighted ? 1 : 0.82)
                             : variant === "scrim" ? 0.3
                             : variant === "option" ? (checked ? 0.11 : 0.66)
                             : variant === "badge" ? 0.76 + 0.24 * badgeLight
                             : variant === "card" ? 1
                             : variant === "picture" ? 0.045 : 0
    property real borderOpacity: variant === "outlined" ? (enabled ? 0.24 : 0.12)
                               : variant === "plate" ? VantelleTheme.cardActionBorder.a
                               : variant === "option" && checked ? 0.24
                               : variant === "option" ? 0.08 : variant === "secondary" ? 1
                               : variant === "badge" ? 0.42 * badgeLight : 0
    property real minimumPixelSize: font.pixelSize

    focusPolicy: Qt.NoFocus
    hoverEnabled: toolTip !== "" || badged
    spacing: variant === "badge" ? 7 : variant === "card" ? 9 : 8
    // A plain button has no plate to keep off its label, and lines up with the text beside it.
    horizontalPadding: variant === "plain" ? 0 : variant === "badge" ? 5 : variant === "round" ? 8
                     : variant === "scrim" || variant === "picture" ? 9 : variant === "plate" ? 10
                     : variant === "tab" || variant === "soft" || variant === "option" || variant === "card" ? 12 : 14
    rightPadding: variant === "badge" ? 11 : horizontalPadding
    verticalPadding: variant === "plain" ? 0 : variant === "round" ? 8 : variant === "option" ? 10
                   : variant === "picture" ? 9 : 6
    font.pixelSize: variant === "badge" ? 11 : variant === "card" ? 12 : 13
    font.weight: variant === "card" ? Font.Medium : Font.DemiBold
    opacity: enabled || variant === "filled" || variant === "outlined" || variant === "secondary" || variant === "card" ? 1
           : variant === "badge" ? 0.46 : 0.42
    Accessible.name: text !== "" ? text : toolTip

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)

    // Built at once rather than deferred, since it holds ids; a view that brings its own
    // item (rare) builds this one in vain.
    contentItem: Item { // qmllint disable deferred-property-id
        id: content
        readonly property real leading: lead.visible ? lead.width : 0
        implicitWidth: leading + (label.visible ? label.implicitWidth + (leading > 0 ? button.spacing : 0) : 0)
        implicitHeight: Math.max(leading, label.visible ? label.implicitHeight : 0)
        // The picture's capsule holds the label at the lower trailing corner.
        // A variant's own parts are made only for that variant.
        Loader {
            id: capsule
            active: button.variant === "picture"
            anchors.right: parent.right; anchors.bottom: parent.bottom
            width: row.width + 18; height: row.height + 12
            sourceComponent: Rectangle {
                radius: height / 2
                color: VantelleTheme.withOpacity(VantelleTheme.ink, 0.72)
            }
        }
        Row {
            id: row
            // Centred as centring anchors place an item, and in the whole button
            // where the padding leaves too little room (a small symbol button).
            function half(size) { return Math.floor(size) % 2 ? (size + 1) / 2 : size / 2 }
            x: button.variant === "picture" ? capsule.x + 9
             : button.alignment === Qt.AlignLeft ? 0
             : width <= parent.width ? half(parent.width) - half(width)
             : half(button.width) - half(width) - button.leftPadding
            y: button.variant === "picture" ? capsule.y + 6
             : height <= parent.height ? half(parent.height) - half(height)
             : half(button.height) - half(height) - button.topPadding
            spacing: button.spacing
            layoutDirection: button.symbolAfterText || button.variant === "card" ? Qt.RightToLeft : Qt.LeftToRight
            Item {
                id: lead
                visible: button.busy || button.symbol !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: button.badged ? 24 : spinner.visible ? spinner.width : button.symbolSize
                height: width
                Loader {
                    active: button.badged
                    anchors.fill: parent
                    sourceComponent: Rectangle {
                        // Qt 6.4's checker does not let a component see the ids of its file.
                        readonly property Button owner: button // qmllint disable unqualified
                        radius: owner.variant === "card" ? width / 2 : 8
                        color: owner.variant === "card" ? owner.accent
                                                        : VantelleTheme.mix(VantelleTheme.withOpacity(owner.accent, 0.09),
                                                                            owner.accent, owner.badgeLight)
                        opacity: owner.variant === "card" && !owner.enabled ? 0.5 : 1
                    }
                }
                Loader {
                    id: spinner
                    active: button.busy
                    visible: active
                    anchors.centerIn: parent
                    sourceComponent: Spinner {
                        // Qt 6.4's checker does not let a component see the ids of its file.
                        readonly property Button owner: button // qmllint disable unqualified
                        width: Math.max(12, owner.symbolSize); height: width
                        color: owner.tint
                    }
                }
                SymbolImage {
                    visible: !button.busy && button.symbol !== ""
                    anchors.centerIn: parent
                    width: button.symbolSize; height: width
                    name: button.symbol
                    opacity: button.symbolOpacity
                    color: button.variant === "card" || (button.variant === "badge" && button.hovered) ? VantelleTheme.white
                         : button.variant === "badge" ? button.accent : button.tint
                }
            }
            Text {
                id: label
                readonly property real room: button.availableWidth
                                             - (content.leading > 0 ? content.leading + row.spacing : 0)
                visible: button.text !== ""
                anchors.verticalCenter: parent.verticalCenter
                // A card's label takes the whole room, which puts the disc at the card's end.
                width: button.variant === "card" ? Math.max(0, room) : Math.max(0, Math.min(implicitWidth, room))
                text: button.text
                textFormat: Text.PlainText
                font: button.font
                color: button.tint
                horizontalAlignment: Text.AlignLeft
                wrapMode: button.maximumLineCount > 1 ? Text.Wrap : Text.NoWrap
                maximumLineCount: button.maximumLineCount
                fontSizeMode: button.minimumPixelSize < button.font.pixelSize ? Text.HorizontalFit : Text.FixedSize
                minimumPixelSize: button.minimumPixelSize
                elide: Text.ElideRight
            }
        }
    }

    // Built at once rather than deferred, since it holds ids; a view that brings its own
    // item (rare) builds this one in vain.
    background: Item { // qmllint disable deferred-property-id
        // A round plate's soft shadow two points below it, a badge's or a
        // card's one point below.
        Loader {
            active: button.variant === "round" || button.badged
            anchors.fill: parent
            sourceComponent: CardShadow {
                // Qt 6.4's checker does not let a component see the ids of its file.
                readonly property Button owner: button // qmllint disable unqualified
                readonly property bool round: owner.variant === "round"
                radius: owner.radius
                offsetY: round ? 2 : 1
                blur: round ? (owner.highlighted ? 5 : 3) : owner.variant === "card" ? 3 : 2 + 2 * owner.badgeLight
                color: round ? (owner.highlighted ? VantelleTheme.withOpacity(VantelleTheme.bronze, 0.24)
                                                  : VantelleTheme.withOpacity(VantelleTheme.shadow, 0.06))
                     : VantelleTheme.withOpacity(owner.accent, owner.variant === "card" ? 0.06 : 0.045 + 0.075 * owner.badgeLight)
            }
        }
        Rectangle {
            objectName: "plate"
            readonly property bool whitePlate: (button.variant === "round" && !button.highlighted)
                                               || (button.variant === "option" && !button.checked) || button.badged
            visible: button.variant !== "plain"
            anchors.fill: parent
            radius: button.radius
            color: whitePlate ? VantelleTheme.withOpacity(VantelleTheme.white, button.fillOpacity)
                 : button.variant === "secondary" ? VantelleTheme.warmSurface
                 : button.variant === "scrim" ? VantelleTheme.withOpacity(VantelleTheme.black, button.fillOpacity)
                 : button.variant === "picture" ? VantelleTheme.withOpacity(VantelleTheme.ink, button.fillOpacity)
                 : VantelleTheme.withOpacity(button.accent, button.fillOpacity)
            border.width: button.ring.a > 0 ? 0.8
                        : button.variant === "card" ? 1
                        : button.variant === "badge" ? 0.8 + 0.2 * button.badgeLight
                        : whitePlate || button.variant === "secondary" || button.variant === "outlined"
                          || button.variant === "option" ? 0.8
                        : button.variant === "plate" ? VantelleTheme.cardActionBorderWidth
                        : button.variant === "scrim" ? 0.7 : 0
            border.color: button.ring.a > 0 ? button.ring
                        : button.variant === "badge"
                          ? VantelleTheme.mix(VantelleTheme.warmBorder, VantelleTheme.withOpacity(button.accent, 0.42), button.badgeLight)
                        : button.variant === "option" ? VantelleTheme.withOpacity(button.accent, button.borderOpacity)
                        : whitePlate ? VantelleTheme.withOpacity(VantelleTheme.warmBorder, button.badged ? 1 : 0.9)
                        : button.variant === "secondary" ? VantelleTheme.withOpacity(VantelleTheme.warmBorder, button.borderOpacity)
                        : button.variant === "scrim" ? VantelleTheme.withOpacity(VantelleTheme.white, 0.28)
                        : VantelleTheme.withOpacity(button.accent, button.borderOpacity)
        }
        // The picture, clipped to the plate.
        Loader {
            active: button.picture !== null
            anchors.fill: parent
            sourceComponent: Item {
                id: pictureFrame
                // Qt 6.4's checker does not let a component see the ids of its file.
                readonly property Button owner: button // qmllint disable unqualified
                clip: true
                Binding { target: pictureFrame.owner.picture; property: "parent"; value: pictureFrame }
                Binding { target: pictureFrame.owner.picture; property: "width"; value: pictureFrame.width }
                Binding { target: pictureFrame.owner.picture; property: "height"; value: pictureFrame.height }
            }
        }
    }

    HoverHandler {
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
    }
    HoverToolTip {
        // Named after the button, for a test to find.
        tipName: button.objectName !== "" ? button.objectName + ".tip" : ""
        shown: button.hovered && button.toolTip !== ""
        below: button.toolTipBelow
        text: button.toolTip
    }
}
