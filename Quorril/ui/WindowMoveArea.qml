import QtQuick

// Moves a frameless window by whatever the area covers (put it under the
// window's content, filling its background): the window manager's move where
// it offers one, else the window follows the pointer.
MouseArea {
    id: area
    property point pressGlobal
    property point startPosition
    property bool manual: false

    onPressed: (mouse) => {
        const window = area.Window.window
        manual = !window.startSystemMove()
        pressGlobal = mapToGlobal(mouse.x, mouse.y)
        startPosition = Qt.point(window.x, window.y)
    }
    onPositionChanged: (mouse) => {
        if (!manual)
            return
        const window = area.Window.window
        const now = mapToGlobal(mouse.x, mouse.y)
        window.x = startPosition.x + now.x - pressGlobal.x
        window.y = startPosition.y + now.y - pressGlobal.y
    }
}
