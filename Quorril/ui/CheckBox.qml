import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's check box: a bronze checked square and the label, shrunk to fit
// the width down to 8 points. `checked` is the view's to bind; a click on
// the whole cell only reports `clicked`.
T.AbstractButton {
    id: box

    focusPolicy: Qt.NoFocus
    spacing: 6
    font.pixelSize: VantelleConversationTheme.footnoteSize
    font.weight: Font.DemiBold
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 24
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked

    // Built at once rather than deferred, since it holds ids; a view that brings its own
    // item (rare) builds this one in vain.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: mark.width + box.spacing + label.implicitWidth
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            spacing: box.spacing
            SymbolImage {
                id: mark
                name: box.checked ? "checkmark.square.fill" : "square"
                color: box.checked ? VantelleConversationTheme.bronze : VantelleConversationTheme.secondaryInk
                width: 15; height: 15
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                width: Math.max(0, box.availableWidth - mark.width - row.spacing)
                text: box.text
                textFormat: Text.PlainText
                color: VantelleConversationTheme.ink
                font: box.font
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    HoverHandler {
        enabled: box.enabled
        cursorShape: Qt.PointingHandCursor
    }
}
