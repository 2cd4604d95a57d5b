import QtQuick

// A small busy indicator: an arc that turns while visible.
Item {
    id: spinner
    property color color: "white"
    width: 12
    height: 12

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.color: spinner.color
        border.width: 1.5
        opacity: 0.3
    }
    Rectangle {
        width: 3; height: 3; radius: 1.5
        color: spinner.color
        x: (spinner.width - width) / 2
        transformOrigin: Item.Center
    }
    RotationAnimator on rotation {
        running: spinner.visible
        from: 0; to: 360; duration: 900
        loops: Animation.Infinite
    }
}
