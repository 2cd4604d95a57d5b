import QtQuick
import Quorril.Ui

// A bronze primary button: a title, with a spinner before it while busy.
Rectangle {
    id: button
    property string title
    property bool busy: false
    signal clicked()

    height: 44
    radius: 12
    color: VantelleTheme.withOpacity(VantelleTheme.bronze, !enabled ? 0.38 : area.pressed ? 0.82 : 1.0)

    Row {
        anchors.centerIn: parent
        spacing: 8
        Spinner { visible: button.busy; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: button.title
            color: "white"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.clicked()
    }
}
