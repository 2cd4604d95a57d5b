import QtQuick
import Quorril.Ui

// A capsule choice of the schedule kind: bronze when selected.
Rectangle {
    id: choice
    property string title
    property bool selected: false
    signal clicked()

    implicitWidth: row.implicitWidth + 22
    implicitHeight: 28
    radius: height / 2
    color: selected ? VantelleTheme.bronze : VantelleTheme.white
    border.width: 0.8
    border.color: VantelleTheme.withOpacity(VantelleTheme.bronze, selected ? 0 : 0.28)
    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checked: selected

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        SymbolImage {
            name: choice.selected ? "checkmark.circle.fill" : "circle"
            color: choice.selected ? VantelleTheme.white : VantelleTheme.bronze
            width: 11; height: 11
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: choice.title
            color: choice.selected ? VantelleTheme.white : VantelleTheme.bronze
            font.pixelSize: 12; font.weight: Font.DemiBold
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: choice.clicked()
    }
}
