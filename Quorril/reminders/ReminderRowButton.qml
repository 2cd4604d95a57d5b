import QtQuick
import Quorril.Ui
import QtQuick.Controls

// A 30 x 30 symbol button of a reminder row, with a tooltip.
Item {
    id: button
    property string symbol
    property color tint
    property string tip
    signal clicked()

    width: 30; height: 30
    Accessible.role: Accessible.Button
    Accessible.name: tip

    SymbolImage {
        anchors.centerIn: parent
        name: button.symbol
        color: button.tint
        width: 12; height: 12
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    ToolTip.visible: area.containsMouse && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 600
}
