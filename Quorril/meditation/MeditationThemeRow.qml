import QtQuick
import Quorril.Ui

// One theme of the sidebar (or the random theme): a row that chooses it,
// its title wrapped onto up to three lines and its length at the end.
Button {
    id: row
    property string durationLabel
    property string helpText: text

    variant: Button.Option
    hoverEnabled: true
    implicitHeight: Math.max(contentItem.implicitHeight, 18) + topPadding + bottomPadding
    Accessible.name: helpText

    contentItem: Label {
        checked: row.checked
        text: row.text
        durationLabel: row.durationLabel
    }
    ToolTip {
        visible: row.hovered
        text: row.helpText
        delay: 800
    }
    // The mark, the title and the length; a component of its own, as ids
    // inside a control's deferred content item would build it at once.
    component Label: Item {
        id: parts
        property bool checked
        property string text
        property string durationLabel
        implicitHeight: title.implicitHeight
        SymbolImage {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            width: 14; height: 14
            name: parts.checked ? "checkmark.circle.fill" : "circle"
            color: parts.checked ? VantelleConversationTheme.bronze : VantelleConversationTheme.inactiveInk
        }
        Text {
            id: title
            anchors.left: mark.right
            anchors.leftMargin: 10
            anchors.right: duration.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: parts.text
            textFormat: Text.PlainText
            color: VantelleConversationTheme.ink
            font.pixelSize: VantelleConversationTheme.bodySize; font.weight: Font.Medium
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Text {
            id: duration
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: parts.durationLabel === "" ? 0 : implicitWidth
            text: parts.durationLabel
            textFormat: Text.PlainText
            color: VantelleConversationTheme.secondaryInk
            font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium
        }
    }
}
