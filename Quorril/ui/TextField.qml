import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's single-line field: ink text, a bronze caret and selection, the
// placeholder in faded secondary ink. By `variant`:
//   Warm    the forms' field on the warm surface, its border bronze while focused
//   Quiet   a Warm field whose border stays warm with the focus
//   Solid   a Warm field on an opaque surface with rounder corners (sign-in)
//   White   a compact value field on white, its border tinted while focused
//   Search  a pale plate with a grey magnifier
// `symbol` puts a symbol in front of the text.
T.TextField {
    id: field

    enum Variant { Warm, Quiet, Solid, White, Search }

    property int variant: TextField.Warm
    property string symbol
    readonly property bool warm: variant === TextField.Warm || variant === TextField.Quiet || variant === TextField.Solid
    readonly property bool search: variant === TextField.Search
    readonly property real fillOpacity: variant === TextField.Solid ? 1 : 0.7
    readonly property real radius: variant === TextField.Solid ? 12 : warm ? 9 : search ? 8 : 6
    // Whether the border turns bronze (tint) while the field has the focus.
    readonly property bool tintsBorderOnFocus: variant !== TextField.Quiet

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: warm ? 36 : search ? 32 : 30
    padding: warm || search ? 0 : 6
    leftPadding: search ? 30 : symbol !== "" ? 37 : warm ? 11 : 8
    rightPadding: symbol !== "" ? 14 : warm ? 11 : 8
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: warm ? VantelleConversationTheme.calloutSize : VantelleConversationTheme.bodySize
    color: VantelleConversationTheme.textInputForeground
    selectionColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.textInputTint, warm ? 0.3 : 0.35)
    selectedTextColor: VantelleConversationTheme.textInputForeground
    placeholderTextColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.secondaryInk, search ? 0.6 : 0.72)

    SymbolImage {
        objectName: "fieldSymbol"
        visible: field.symbol !== ""
        x: field.search ? 10 : 14
        anchors.verticalCenter: parent.verticalCenter
        width: field.search ? 12 : 13; height: width
        name: field.symbol
        color: field.search ? VantelleConversationTheme.secondaryInk : VantelleConversationTheme.bronze
    }
    Text {
        id: placeholder
        x: field.leftPadding
        y: field.topPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height - field.topPadding - field.bottomPadding
        text: field.placeholderText
        textFormat: Text.PlainText
        font: field.font
        color: field.placeholderTextColor
        verticalAlignment: field.verticalAlignment
        elide: Text.ElideRight
        visible: !field.length && !field.preeditText
    }

    background: Rectangle {
        radius: field.radius
        color: field.warm ? VantelleConversationTheme.withOpacity(VantelleConversationTheme.warmSurface, field.fillOpacity)
             : field.search ? VantelleConversationTheme.withOpacity(VantelleConversationTheme.white, 0.78) : VantelleConversationTheme.white
        border.width: field.variant === TextField.White && field.activeFocus && field.tintsBorderOnFocus ? 1.2 : 0.8
        border.color: field.search ? VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.12)
                    : !field.activeFocus || !field.tintsBorderOnFocus ? VantelleConversationTheme.warmBorder
                    : field.warm ? VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.6) : VantelleConversationTheme.textInputTint
    }
}
