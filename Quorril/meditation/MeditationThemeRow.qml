import QtQuick
import QtQuick.Controls
import Quorril.Ui

// One theme of the sidebar (or the random theme): a card that chooses it.
Item {
    id: row
    property string title
    property string durationLabel
    property string helpText: title
    property bool isSelected: false
    signal chosen()

    implicitHeight: Math.max(label.implicitHeight, 18) + 20
    opacity: enabled ? 1 : 0.56
    Accessible.role: Accessible.Button
    Accessible.name: helpText
    Accessible.onPressAction: if (enabled) row.chosen()

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: row.isSelected ? VantelleTheme.withOpacity(VantelleTheme.bronze, 0.11)
                              : VantelleTheme.withOpacity(VantelleTheme.white, 0.66)
        border.width: 0.8
        border.color: VantelleTheme.withOpacity(VantelleTheme.bronze, row.isSelected ? 0.24 : 0.08)
    }
    SymbolImage {
        id: mark
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 14; height: 14
        name: row.isSelected ? "checkmark.circle.fill" : "circle"
        color: row.isSelected ? VantelleTheme.bronze : VantelleTheme.withOpacity(VantelleTheme.secondaryInk, 0.45)
    }
    Text {
        id: label
        anchors.left: mark.right
        anchors.leftMargin: 10
        anchors.right: duration.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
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
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.durationLabel === "" ? 0 : implicitWidth
        text: row.durationLabel
        textFormat: Text.PlainText
        color: VantelleTheme.secondaryInk
        font.pixelSize: 11; font.weight: Font.Medium
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: row.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: row.chosen()
    }
    ToolTip {
        visible: mouse.containsMouse
        text: row.helpText
        delay: 800
    }
}
