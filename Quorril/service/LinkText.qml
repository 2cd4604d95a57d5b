import QtQuick

// A plain bronze text link of the sign-in view.
Text {
    id: link
    required property QtObject theme
    signal clicked()

    font.pixelSize: 11
    font.weight: Font.Medium
    color: link.theme.bronze
    MouseArea { anchors.fill: parent; onClicked: link.clicked() }
}
