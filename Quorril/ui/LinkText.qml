import QtQuick
import Quorril.Ui

// A plain bronze text link.
Text {
    id: link
    signal clicked()

    font.pixelSize: 11
    font.weight: Font.Medium
    color: VantelleTheme.bronze
    MouseArea { anchors.fill: parent; onClicked: link.clicked() }
}
