import QtQuick
import Quorril.Ui

// One tab of the reminder window's tab bar: bronze when selected.
Rectangle {
    id: tab
    property string title
    property bool selected: false
    signal clicked()

    height: 28
    radius: 7
    color: selected ? VantelleTheme.bronze : "transparent"
    Accessible.role: Accessible.PageTab
    Accessible.name: title

    Text {
        anchors.centerIn: parent
        text: tab.title
        color: tab.selected ? VantelleTheme.white : VantelleTheme.ink
        font.pixelSize: 12; font.weight: Font.DemiBold
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: tab.clicked()
    }
}
