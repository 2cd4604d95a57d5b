import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's push button, one interface for every view: `text`, `symbol`,
// `enabled`, `onClicked`, drawn by `variant`, one of:
//   Filled     a plate in bronze with a white label: the primary action; its
//              corners tighten on a short button
//   Primary    a filled plate that fades further while disabled: the main one
//              of a panel's pair of large buttons (beside an Outlined one)
//   Submit     a filled plate that turns grey while the form cannot be sent
//   Outlined   a faint bronze plate with a bronze border
//   Secondary  a warm plate with a warm border and an ink label (cancel)
//   Close      a warm disc with a grey symbol: closes a card
//   Plate      the card-action plate (pet card, conversation cards)
//   Action     a small card's action: a Plate at least 74 by 32 with a small label
//   RoundPlate a Plate drawn as a disc
//   Soft       a faint bronze capsule with a bronze label
//   Faint      a faint bronze square with a bronze symbol (copy)
//   Toolbar    a faint bronze square with an ink symbol, greyed while disabled
//   RoundToolbar  a Toolbar button drawn as a disc
//   Disc       a bronze disc with a white symbol that dims while held, grey
//              while disabled (send)
//   InkDisc    a Disc in ink, a lighter grey while disabled
//   SoftDisc   a faint bronze disc with a bronze symbol that dims while held
//   WarmDisc   a warm disc with a symbol that dims while held, in ink while
//              `highlighted`, else in grey
//   PlayDisc   a bronze disc with a white symbol, a darker grey while disabled
//   HoverDisc  a bare ink symbol that eases into a ringed bronze disc under
//              the pointer
//   Tab        one tab of a tab bar, bronze while `checked`
//   Day        one day of a month grid, bronze while `checked`; `highlighted`
//              marks the days of the month shown, the others are fainter
//   Round      a round plate on a soft shadow; `highlighted` makes it bronze
//   RoundClose a Round plate, nearly opaque, with a grey symbol
//   Scrim      a dark translucent capsule over a picture, white label
//   Option     one row of a list to choose from, tinted while `checked`
//   Badge      a white plate, the symbol on a bronze badge before the label;
//              both light up while the pointer is over it
//   Card       a white card on a soft shadow, the label wrapped onto up to
//              `maximumLineCount` lines and the symbol on a bronze disc at
//              its end
//   Picture    `picture` (an item of the view's) filling a faint plate, the
//              label in a dark capsule at its lower trailing corner
//   Plain      the symbol and label alone, in ink
//   Link       the symbol and label alone, in bronze (white while
//              `highlighted`, on a bronze plate of the view's)
//   Muted      the symbol and label alone, in faded grey
// Each variant's look is one entry of lookOf() below; a view chooses the
// variant and sets no look of its own. `destructive` draws the action in the
// red of deleting. Each variant but the bare ones has padding of its own, so
// a button given no size fits its content with room around it; a view that
// sets a size smaller than that sets `horizontalPadding` too. `busy` puts a
// spinner in front of the label; `toolTip` shows in the kit's tooltip (named
// "<button>.tip") while the pointer rests on the button, above it or, with
// `toolTipBelow`, below. A label too wide for the button shrinks down to
// `minimumPixelSize`, then elides.
T.AbstractButton {
    id: button

    enum Variant {
        Filled, Primary, Submit, Outlined, Secondary, Close, Plate, Action, RoundPlate, Soft, Faint, Toolbar,
        RoundToolbar, Disc, InkDisc, SoftDisc, WarmDisc, PlayDisc, HoverDisc, Tab, Day, Round, RoundClose, Scrim,
        Option, Badge, Card, Picture, Plain, Link, Muted
    }

    property int variant: Button.Filled
    property bool highlighted: false
    property bool destructive: false
    property string symbol
    property bool symbolAfterText: false
    property bool busy: false
    property string toolTip
    property bool toolTipBelow: false
    // Where the label sits in a button wider than it: Qt.AlignHCenter or Qt.AlignLeft.
    property int alignment: Qt.AlignHCenter
    property Item picture: null
    property real symbolSize: look.symbolSize
    property int maximumLineCount: look.maximumLineCount
    property real minimumPixelSize: look.minimumPixelSize > 0 ? look.minimumPixelSize : font.pixelSize

    // What every variant starts from; lookOf() gives what differs.
    readonly property var defaultLook: ({
        radius: 12,             // or a function of the width and height
        plate: "transparent",   // the plate's colour, opacity included
        borderWidth: 0,
        border: "transparent",
        tint: VantelleConversationTheme.ink, // the label's and the symbol's colour
        symbolTint: undefined,   // the symbol's, where it differs
        symbolOpacity: 1,
        disabledOpacity: 0.42,   // the whole button's while disabled
        spacing: 8,
        horizontalPadding: 14,
        rightPadding: undefined, // where it differs from the horizontal padding
        verticalPadding: 6,
        fontSize: 13,
        fontWeight: Font.DemiBold,
        symbolSize: 13,
        minimumPixelSize: 0,     // 0: the label does not shrink
        minimumWidth: 0,
        minimumHeight: 0,
        maximumLineCount: 1,
        shadow: "transparent",   // a soft shadow under the plate, at its densest
        shadowBlur: 0,
        shadowOffsetY: 0,
        badge: "transparent",    // the plate the symbol stands on, 24 points wide
        badgeRadius: 8,          // or a function of the badge's width and height
        badgeOpacity: 1,
        captioned: false,        // the label in a dark capsule at the lower trailing corner
        trailingSymbol: false,   // the symbol at the end, the label taking the room before it
        eased: false,            // the hover light eases in and out
        hoverEnabled: false
    })
    readonly property color accent: destructive ? VantelleConversationTheme.destructive : VantelleConversationTheme.bronze
    // How far the pointer has lit the button up, eased in and out where the
    // look eases: its plate, border, badge and shadow follow this one value.
    property real light: hovered ? 1 : 0
    Behavior on light {
        enabled: button.look.eased
        NumberAnimation { duration: 140; easing.type: Easing.OutCubic }
    }

    function lookOf(variant) {
        const theme = VantelleConversationTheme
        const bronze = button.accent
        // Half the shorter side: a disc, or a capsule.
        const disc = (width, height) => Math.min(width, height) / 2
        switch (variant) {
        case Button.Filled: return {
            radius: (width, height) => height < 32 ? 7 : height < 40 ? 10 : 12,
            plate: theme.withOpacity(bronze, !button.enabled ? 0.38 : button.pressed ? 0.82 : 1),
            tint: theme.white, disabledOpacity: 1 }
        case Button.Primary: return {
            radius: 11,
            plate: theme.withOpacity(bronze, !button.enabled ? 0.48 : button.pressed ? 0.78 : 1),
            tint: theme.white, disabledOpacity: 0.46 }
        case Button.Submit: return {
            radius: 10,
            plate: button.enabled ? theme.withOpacity(bronze, button.pressed ? 0.82 : 1)
                                  : theme.withOpacity(theme.secondaryInk, 0.36),
            tint: theme.white, disabledOpacity: 1 }
        case Button.Outlined: return {
            radius: 11,
            plate: theme.withOpacity(bronze, !button.enabled ? 0.035 : button.pressed ? 0.14 : 0.07),
            borderWidth: 0.8, border: theme.withOpacity(bronze, button.enabled ? 0.24 : 0.12),
            tint: bronze, disabledOpacity: 0.46 }
        case Button.Secondary: return {
            radius: 7, plate: theme.warmSurface, borderWidth: 0.8, border: theme.warmBorder, disabledOpacity: 1 }
        case Button.Close: return {
            radius: disc, plate: theme.warmSurface, borderWidth: 0.8, border: theme.withOpacity(theme.warmBorder, 0),
            tint: theme.secondaryInk, disabledOpacity: 1 }
        case Button.Plate: return {
            radius: theme.cardActionCornerRadius,
            plate: theme.withOpacity(bronze, theme.cardActionFill(button.pressed).a),
            borderWidth: theme.cardActionBorderWidth, border: theme.withOpacity(bronze, theme.cardActionBorder.a),
            tint: bronze, horizontalPadding: 10 }
        case Button.Action: return {
            radius: theme.cardActionCornerRadius,
            plate: theme.withOpacity(bronze, theme.cardActionFill(button.pressed).a),
            borderWidth: theme.cardActionBorderWidth, border: theme.withOpacity(bronze, theme.cardActionBorder.a),
            tint: bronze, horizontalPadding: 10, disabledOpacity: 0.48,
            minimumWidth: 74, minimumHeight: 32, spacing: 5, symbolSize: 12, fontSize: 11, minimumPixelSize: 9 }
        case Button.RoundPlate: return {
            radius: disc, plate: theme.withOpacity(bronze, theme.cardActionFill(false).a),
            borderWidth: theme.cardActionBorderWidth, border: theme.withOpacity(bronze, 0.22),
            tint: bronze, horizontalPadding: 10 }
        case Button.Soft: return {
            radius: disc, plate: theme.withOpacity(bronze, 0.07), tint: bronze, horizontalPadding: 12,
            // Whatever keeps it from a press shows beside it (a spinner), not as a faded button.
            disabledOpacity: 1 }
        case Button.Faint: return {
            radius: 6, plate: theme.withOpacity(bronze, 0.09), tint: bronze }
        case Button.Toolbar:
        case Button.RoundToolbar: return {
            radius: variant === Button.RoundToolbar ? disc : 7,
            plate: theme.withOpacity(bronze, button.enabled ? 0.12 : 0.06),
            tint: button.enabled ? theme.ink : theme.withOpacity(theme.secondaryInk, 0.45), disabledOpacity: 1 }
        case Button.Disc: return {
            radius: disc, plate: button.enabled ? bronze : theme.withOpacity(theme.secondaryInk, 0.22),
            tint: theme.white, symbolOpacity: button.pressed ? 0.78 : 1, disabledOpacity: 1 }
        case Button.InkDisc: return {
            radius: disc, plate: button.enabled ? theme.ink : theme.withOpacity(theme.secondaryInk, 0.35),
            tint: theme.white, symbolOpacity: button.pressed ? 0.78 : 1, disabledOpacity: 1 }
        case Button.SoftDisc: return {
            radius: disc, plate: theme.withOpacity(bronze, 0.08),
            tint: bronze, symbolOpacity: button.pressed ? 0.78 : 1, disabledOpacity: 1 }
        case Button.WarmDisc: return {
            radius: disc, plate: theme.warmSurface, tint: button.highlighted ? theme.ink : theme.secondaryInk,
            symbolOpacity: button.pressed ? 0.78 : 1, disabledOpacity: 1 }
        case Button.PlayDisc: return {
            radius: disc, plate: button.enabled ? bronze : theme.withOpacity(theme.secondaryInk, 0.38),
            tint: theme.white, disabledOpacity: 1 }
        case Button.HoverDisc: {
            const light = button.enabled ? button.light : 0
            return {
                radius: disc, plate: theme.mix(theme.withOpacity(bronze, 0), bronze, light),
                borderWidth: 0.8, border: theme.mix(Qt.rgba(0, 0, 0, 0), theme.withOpacity(theme.bronzeHighlight, 0.55), light),
                tint: button.hovered && button.enabled ? theme.white : theme.ink, disabledOpacity: 0.45, eased: true,
                hoverEnabled: true }
        }
        case Button.Tab: return {
            radius: 7, plate: theme.withOpacity(bronze, button.checked ? 1 : 0),
            tint: button.checked ? theme.white : theme.ink, horizontalPadding: 12 }
        case Button.Day: return {
            radius: 7, plate: theme.withOpacity(bronze, button.checked ? 1 : 0),
            tint: button.checked ? theme.white
                                 : theme.withOpacity(theme.ink, !button.enabled ? 0.25 : button.highlighted ? 1 : 0.45),
            horizontalPadding: 12, disabledOpacity: 1 }
        case Button.Round: return {
            radius: disc,
            plate: button.highlighted ? bronze : theme.withOpacity(theme.white, 0.82),
            borderWidth: button.highlighted ? 0 : 0.8, border: theme.withOpacity(theme.warmBorder, 0.9),
            tint: button.highlighted ? theme.white : bronze, horizontalPadding: 8, verticalPadding: 8,
            shadow: button.highlighted ? theme.withOpacity(theme.bronze, 0.24) : theme.withOpacity(theme.shadow, 0.06),
            shadowBlur: button.highlighted ? 5 : 3, shadowOffsetY: 2 }
        case Button.RoundClose: return {
            radius: disc, plate: theme.withOpacity(theme.white, 0.92),
            borderWidth: 0.8, border: theme.withOpacity(theme.warmBorder, 0.9),
            tint: theme.secondaryInk, horizontalPadding: 8, verticalPadding: 8,
            shadow: theme.withOpacity(theme.shadow, 0.06), shadowBlur: 3, shadowOffsetY: 2 }
        case Button.Scrim: return {
            radius: disc, plate: theme.withOpacity(theme.black, 0.3),
            borderWidth: 0.7, border: theme.withOpacity(theme.white, 0.28), tint: theme.white, horizontalPadding: 9 }
        case Button.Option: return {
            radius: 9, plate: button.checked ? theme.withOpacity(bronze, 0.11) : theme.withOpacity(theme.white, 0.66),
            borderWidth: 0.8, border: theme.withOpacity(bronze, button.checked ? 0.24 : 0.08),
            horizontalPadding: 12, verticalPadding: 10, disabledOpacity: 0.56 }
        case Button.Badge: return {
            radius: 11, plate: theme.withOpacity(theme.white, 0.76 + 0.24 * button.light),
            borderWidth: 0.8 + 0.2 * button.light,
            border: theme.mix(theme.warmBorder, theme.withOpacity(bronze, 0.42), button.light),
            symbolTint: button.hovered ? theme.white : bronze,
            badge: theme.mix(theme.withOpacity(bronze, 0.09), bronze, button.light),
            shadow: theme.withOpacity(bronze, 0.045 + 0.075 * button.light), shadowBlur: 2 + 2 * button.light,
            shadowOffsetY: 1, spacing: 7, horizontalPadding: 5, rightPadding: 11, fontSize: 11,
            disabledOpacity: 0.46, eased: true, hoverEnabled: true }
        case Button.Card: return {
            radius: 12, plate: theme.white, borderWidth: 1, border: theme.warmBorder, symbolTint: theme.white,
            badge: bronze, badgeRadius: disc, badgeOpacity: button.enabled ? 1 : 0.5,
            shadow: theme.withOpacity(bronze, 0.06), shadowBlur: 3, shadowOffsetY: 1,
            spacing: 9, horizontalPadding: 12, fontSize: 12, fontWeight: Font.Medium, maximumLineCount: 2,
            trailingSymbol: true, disabledOpacity: 1, hoverEnabled: true }
        case Button.Picture: return {
            radius: 11, plate: theme.withOpacity(theme.ink, 0.045), tint: theme.white,
            horizontalPadding: 9, verticalPadding: 9, captioned: true }
        // The bare ones line up with the text beside them: no plate to keep off.
        case Button.Plain: return {
            tint: button.destructive ? theme.withOpacity(theme.systemRed, 0.78) : theme.ink,
            horizontalPadding: 0, verticalPadding: 0 }
        case Button.Link: return {
            tint: button.highlighted ? theme.white : theme.bronze, horizontalPadding: 0, verticalPadding: 0 }
        case Button.Muted: return {
            tint: theme.withOpacity(theme.secondaryInk, 0.7), horizontalPadding: 0, verticalPadding: 0 }
        }
        console.warn("Button: no variant", variant)
        return {}
    }
    readonly property var look: Object.assign({}, defaultLook, lookOf(variant))
    readonly property real radius: typeof look.radius === "function" ? look.radius(width, height) : look.radius
    readonly property bool badged: look.badge.a > 0

    focusPolicy: Qt.NoFocus
    hoverEnabled: toolTip !== "" || look.hoverEnabled
    spacing: look.spacing
    horizontalPadding: look.horizontalPadding
    rightPadding: look.rightPadding !== undefined ? look.rightPadding : horizontalPadding
    verticalPadding: look.verticalPadding
    font.pixelSize: look.fontSize
    font.weight: look.fontWeight
    opacity: enabled ? 1 : look.disabledOpacity
    Accessible.name: text !== "" ? text : toolTip

    implicitWidth: Math.max(look.minimumWidth, implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(look.minimumHeight, implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)

    // Built at once rather than deferred, since it holds ids; a view that brings its own
    // item (rare) builds this one in vain.
    contentItem: Item { // qmllint disable deferred-property-id
        id: content
        readonly property real leading: lead.visible ? lead.width : 0
        implicitWidth: leading + (label.visible ? label.implicitWidth + (leading > 0 ? button.spacing : 0) : 0)
        implicitHeight: Math.max(leading, label.visible ? label.implicitHeight : 0)
        // The picture's capsule holds the label at the lower trailing corner.
        // A look's own parts are made only for the buttons that show them.
        Loader {
            id: capsule
            active: button.look.captioned
            anchors.right: parent.right; anchors.bottom: parent.bottom
            width: row.width + 18; height: row.height + 12
            sourceComponent: Rectangle {
                radius: height / 2
                color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.ink, 0.72)
            }
        }
        Row {
            id: row
            // Centred as centring anchors place an item, and in the whole button
            // where the padding leaves too little room (a small symbol button).
            function half(size) { return Math.floor(size) % 2 ? (size + 1) / 2 : size / 2 }
            x: button.look.captioned ? capsule.x + 9
             : button.alignment === Qt.AlignLeft ? 0
             : width <= parent.width ? half(parent.width) - half(width)
             : half(button.width) - half(width) - button.leftPadding
            y: button.look.captioned ? capsule.y + 6
             : height <= parent.height ? half(parent.height) - half(height)
             : half(button.height) - half(height) - button.topPadding
            spacing: button.spacing
            layoutDirection: button.symbolAfterText || button.look.trailingSymbol ? Qt.RightToLeft : Qt.LeftToRight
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
                        radius: typeof owner.look.badgeRadius === "function" ? owner.look.badgeRadius(width, height)
                                                                              : owner.look.badgeRadius
                        color: owner.look.badge
                        opacity: owner.look.badgeOpacity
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
                        color: owner.look.tint
                    }
                }
                SymbolImage {
                    visible: !button.busy && button.symbol !== ""
                    anchors.centerIn: parent
                    width: button.symbolSize; height: width
                    name: button.symbol
                    opacity: button.look.symbolOpacity
                    color: button.look.symbolTint !== undefined ? button.look.symbolTint : button.look.tint
                }
            }
            Text {
                id: label
                readonly property real room: button.availableWidth
                                             - (content.leading > 0 ? content.leading + row.spacing : 0)
                visible: button.text !== ""
                anchors.verticalCenter: parent.verticalCenter
                // A card's label takes the whole room, which puts the disc at the card's end.
                width: button.look.trailingSymbol ? Math.max(0, room) : Math.max(0, Math.min(implicitWidth, room))
                text: button.text
                textFormat: Text.PlainText
                font: button.font
                color: button.look.tint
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
        // Made only for the looks that have a shadow.
        Loader {
            active: button.look.shadow.a > 0
            anchors.fill: parent
            sourceComponent: CardShadow {
                // Qt 6.4's checker does not let a component see the ids of its file.
                readonly property Button owner: button // qmllint disable unqualified
                radius: owner.radius
                offsetY: owner.look.shadowOffsetY
                blur: owner.look.shadowBlur
                color: owner.look.shadow
            }
        }
        Rectangle {
            objectName: "plate"
            visible: color.a > 0 || border.width > 0
            anchors.fill: parent
            radius: button.radius
            color: button.look.plate
            border.width: button.look.borderWidth
            border.color: button.look.border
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
