import QtQuick
import Quorril.Ui

// One theme of the sidebar (or the random theme): a row that chooses it,
// its title wrapped onto up to three lines and its length at the end.
Button {
    id: row
    property string durationLabel
    property string helpText: text

    variant: "option"
    hoverEnabled: true
    implicitHeight: Math.max(label.implicitHeight, 18) + topPadding + bottomPadding
    opacity: enabled ? 1 : 0.56
    Accessible.name: helpText

    contentItem: Item {
        SymbolImage {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            width: 14; height: 14
            name: row.checked ? "checkmark.circle.fill" : "circle"
            color: row.checked ? VantelleTheme.bronze : VantelleTheme.withOpacity(VantelleTheme.secondaryInk, 0.45)
        }
        Text {
            id: label
            anchors.left: mark.right
            anchors.leftMargin: 10
            anchors.right: duration.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: row.text
            textFormat: Text.PlainText
            color: VantelleTheme.ink
            font.pixelSize: 13; font.weight: Font.Medium
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Text {
            id: duration
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: row.durationLabel === "" ? 0 : implicitWidth
            text: row.durationLabel
            textFormat: Text.PlainText
            color: VantelleTheme.secondaryInk
            font.pixelSize: 11; font.weight: Font.Medium
        }
    }
    ToolTip {
        visible: row.hovered
        text: row.helpText
        delay: 800
    }
}
