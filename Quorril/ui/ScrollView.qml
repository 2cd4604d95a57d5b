import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's scroll view: its content scrolls under the kit's scroll bars,
// which show while it moves.
T.ScrollView {
    id: view

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)

    T.ScrollBar.vertical: ScrollBar {
        id: vertical
        parent: view
        x: view.mirrored ? 0 : view.width - width
        y: view.topPadding
        height: view.availableHeight
        active: horizontal.active
    }
    T.ScrollBar.horizontal: ScrollBar {
        id: horizontal
        parent: view
        x: view.leftPadding
        y: view.height - height
        width: view.availableWidth
        active: vertical.active
    }
}
