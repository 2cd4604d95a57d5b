import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's selectable chip: bronze while `checked`, which the view binds to
// its model (a click only reports `clicked`). Four looks by `variant`:
//   Capsule    a capsule on a white plate, a check mark in front while checked
//   Choice     one of a few exclusive capsules, a ring or a filled check in front
//   Tile       a rounded tile with a symbol, its text on one line, shrunk to
//              82 % at most and then cut; text cut shows whole in a tooltip
//   LargeTile  a Tile a little taller, its label larger and its plate firmer
// `trailingInset` keeps room free on the trailing side for a part of the
// view's own (a delete button), which the chip's press leaves alone.
T.AbstractButton {
    id: chip

    enum Variant { Capsule, Choice, Tile, LargeTile }

    property int variant: Chip.Capsule
    property string symbol: variant === Chip.Capsule ? "" : "circle"
    property string checkedSymbol: variant === Chip.Capsule ? "checkmark" : "checkmark.circle.fill"
    property int trailingInset: 0
    readonly property bool tile: variant === Chip.Tile || variant === Chip.LargeTile
    readonly property bool choice: variant === Chip.Choice
    readonly property bool large: variant === Chip.LargeTile
    readonly property real fillOpacity: large ? 0.07 : 0.06
    readonly property real borderOpacity: large ? 0.26 : 0.22
    readonly property int minimumHeight: large ? 34 : tile ? 31 : choice ? 28 : 26
    readonly property color foreground: checked ? VantelleConversationTheme.white
                                      : tile || choice ? VantelleConversationTheme.bronze : VantelleConversationTheme.secondaryInk

    focusPolicy: Qt.NoFocus
    hoverEnabled: tile
    spacing: tile ? 6 : 5
    leftPadding: tile ? 9 : 11
    rightPadding: tile ? 9 : 11
    // The label's size in points, rounded when drawn; the tile's symbol is a point larger.
    readonly property real fontSize: large ? 11.5 : tile ? 10.5 : choice ? 12 : 11
    font.weight: Font.DemiBold
    opacity: enabled ? 1 : 0.6
    Accessible.role: tile ? Accessible.CheckBox : choice ? Accessible.RadioButton : Accessible.Button
    Accessible.checkable: true
    Accessible.checked: checked

    implicitWidth: leftPadding + implicitContentWidth + rightPadding + trailingInset
    implicitHeight: Math.max(minimumHeight, implicitContentHeight)

    // Built at once rather than deferred, since it holds ids; a view that brings its own
    // item (rare) builds this one in vain.
    contentItem: Item { // qmllint disable deferred-property-id
        // The whole label on one line, whatever width the chip is given.
        implicitWidth: (icon.visible ? icon.width + chip.spacing : 0) + label.implicitWidth
        implicitHeight: label.implicitHeight
        Row {
            id: row
            readonly property real room: chip.availableWidth - chip.trailingInset
            x: Math.max(0, (room - width) / 2)
            anchors.verticalCenter: parent.verticalCenter
            spacing: chip.spacing
            SymbolImage {
                id: icon
                readonly property string shown: chip.checked ? chip.checkedSymbol : chip.symbol
                visible: shown !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: chip.tile ? Math.round(chip.fontSize + 1) : chip.choice ? 11 : 8.5
                height: width
                name: shown
                color: chip.foreground
            }
            Text {
                id: label
                objectName: "chipText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, row.room - (icon.visible ? icon.width + row.spacing : 0)))
                text: chip.text
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                fontSizeMode: chip.tile ? Text.HorizontalFit : Text.FixedSize
                minimumPixelSize: Math.round(chip.fontSize * 0.82)
                font.pixelSize: Math.round(chip.fontSize)
                font.weight: chip.font.weight
                color: chip.foreground
            }
        }
    }

    background: Item {
        // The capsule's bronze halo while checked, a point below it.
        CardShadow {
            visible: chip.variant === Chip.Capsule && chip.checked
            anchors.fill: parent
            radius: height / 2
            blur: 3
            offsetY: 1
            color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.18)
        }
        Rectangle {
            anchors.fill: parent
            radius: chip.tile ? 9 : height / 2
            color: chip.checked ? VantelleConversationTheme.bronze
                 : chip.tile ? VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, chip.fillOpacity)
                 : chip.choice ? VantelleConversationTheme.white : VantelleConversationTheme.withOpacity(VantelleConversationTheme.white, 0.76)
            border.width: chip.variant === Chip.Capsule ? 0.7 : 0.8
            border.color: chip.tile ? VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, chip.borderOpacity)
                        : chip.choice ? VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, chip.checked ? 0 : 0.28)
                        : chip.checked ? VantelleConversationTheme.bronze : VantelleConversationTheme.withOpacity(VantelleConversationTheme.warmBorder, 0.9)
        }
    }

    HoverHandler {
        enabled: chip.enabled
        cursorShape: Qt.PointingHandCursor
    }
    HoverToolTip {
        tipName: "chipToolTip"
        shown: chip.hovered && label.truncated
        text: chip.text
    }
}
