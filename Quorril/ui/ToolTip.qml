import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The kit's tooltip, declared inside the item it describes:
// `ToolTip { visible: button.hovered; text: label }`. Its text is always
// plain text, so a name from the service can carry no markup. It closes when
// its item hides or is scrolled away under a still pointer: the item's hover
// state stays stale until the pointer moves, and would keep it open.
T.ToolTip {
    id: tip

    // What the open tooltip listens to: its item and the views that scroll it.
    property Item followedItem: null
    property var followedViews: []

    function dismiss() {
        tip.close()
    }
    function dismissWhenHidden() {
        if (tip.parent && !tip.parent.visible)
            tip.close()
    }
    function unfollow() {
        // Views and items that went first are left alone.
        for (const view of tip.followedViews) {
            if (view && view.contentYChanged) {
                view.contentXChanged.disconnect(tip.dismiss)
                view.contentYChanged.disconnect(tip.dismiss)
            }
        }
        if (tip.followedItem && tip.followedItem.visibleChanged)
            tip.followedItem.visibleChanged.disconnect(tip.dismissWhenHidden)
        tip.followedViews = []
        tip.followedItem = null
    }
    function follow() {
        unfollow()
        if (!tip.parent)
            return
        tip.followedItem = tip.parent
        tip.followedItem.visibleChanged.connect(tip.dismissWhenHidden)
        const views = []
        for (let item = tip.parent.parent; item; item = item.parent) {
            if (item instanceof Flickable) {
                item.contentXChanged.connect(tip.dismiss)
                item.contentYChanged.connect(tip.dismiss)
                views.push(item)
            }
        }
        tip.followedViews = views
    }

    x: parent ? Math.round((parent.width - implicitWidth) / 2) : 0
    y: -implicitHeight - 4
    margins: 6
    delay: 600
    topPadding: 6
    bottomPadding: 6
    leftPadding: 9
    rightPadding: 9
    implicitWidth: Math.min(340, Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                          implicitContentWidth + leftPadding + rightPadding))
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: VantelleConversationTheme.footnoteSize
        color: VantelleConversationTheme.ink
    }
    background: Item {
        CardShadow {
            anchors.fill: parent
            radius: 7
            blur: 4
            offsetY: 2
            color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.shadow, 0.28)
        }
        Rectangle {
            anchors.fill: parent
            radius: 7
            color: VantelleConversationTheme.white
            border.color: VantelleConversationTheme.warmBorder
            border.width: 0.8
        }
    }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }

    onAboutToShow: {
        follow()
        // Shown for an item that is hidden already (its hover state is stale).
        // Qt 6.4's description of the Qt object lists callLater as a property.
        Qt.callLater(tip.dismissWhenHidden) // qmllint disable type
    }
    onAboutToHide: unfollow()
    Component.onDestruction: unfollow()
}
