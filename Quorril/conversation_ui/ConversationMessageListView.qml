import QtQuick
import QtQuick.Templates as T
import Quorril.Ui
import Quorril.L10n
import Quorril.Conversation
import Quorril.ConversationUi

// The scrolling conversation: history status card, "earlier messages", one
// row per message. Rows are delegates of the store's list model, which
// changes row by row, so streaming never rebuilds the list.
ListView {
    id: list
    objectName: "conversation.messages"
    required property FullConversationViewModel viewModel
    readonly property ConversationStore store: viewModel.store
    property bool hasPerformedInitialScroll: false
    property bool lastNearBottom: true
    // Rows get their real heights only as they are laid out, which moves the
    // content (its length and its origin), and the list itself changes height
    // as the rows around it settle: until the user scrolls, the list
    // stays pinned to its end, or to the former first row after earlier
    // history came in. It re-positions once the layout in progress is done,
    // not inside it.
    property bool pinnedToEnd: false
    property string pinnedAnchorID: ""
    property bool easesToNewEnd: false
    readonly property real wheelStep: 48

    clip: true
    spacing: 15
    model: store.messages
    boundsBehavior: Flickable.StopAtBounds
    // Reused delegates crash Qt 6.4's list layout when rows arrive while
    // others settle (a question sent as history comes in): rows are made
    // anew as they scroll in, which the light rows make cheap.
    reuseItems: false
    cacheBuffer: 600
    T.ScrollBar.vertical: ScrollBar {
        policy: T.ScrollBar.AsNeeded
        onPressedChanged: if (pressed) list.unpin()
    }

    // A new row or a changed image eases the list down to its end; streamed
    // text and a presentation put it there at once.
    // A new row is laid out after its count changes: the easing starts once
    // the end has moved.
    function scrollToLatest(animated) {
        pinnedAnchorID = ""
        pinnedToEnd = true
        easesToNewEnd = animated
        if (animated) {
            Qt.callLater(list.keepPinned)
            return
        }
        endEasing.stop()
        list.positionViewAtEnd()
        latestAgain.restart()
    }
    function endY() {
        return Math.max(list.originY, list.originY + list.contentHeight - list.height)
    }
    function easeToEnd() {
        endEasing.stop()
        endEasing.from = list.contentY
        endEasing.to = list.endY()
        endEasing.start()
    }
    function unpin() {
        easesToNewEnd = false
        endEasing.stop()
        pinnedToEnd = false
        pinnedAnchorID = ""
    }
    function repin() {
        if (pinnedToEnd || pinnedAnchorID !== "")
            // Qt 6.4's description of the Qt object lists callLater as a property.
            Qt.callLater(list.keepPinned) // qmllint disable type
    }
    function keepPinned() {
        if (pinnedToEnd) {
            // Rows still settling while the list eases down move its end: follow it.
            const end = list.endY()
            if (endEasing.running) {
                if (Math.abs(endEasing.to - end) > 0.5)
                    list.easeToEnd()
            } else if (easesToNewEnd) {
                if (end > list.contentY + 0.5) {
                    easesToNewEnd = false
                    list.easeToEnd()
                }
            } else {
                list.positionViewAtEnd()
            }
        } else if (pinnedAnchorID !== "") {
            const row = store.messages.rowOf(pinnedAnchorID)
            if (row >= 0)
                list.positionViewAtIndex(row, ListView.Beginning)
        }
    }
    function presentationScroll() {
        if (hasPerformedInitialScroll && !store.isMessageListNearBottom)
            return
        hasPerformedInitialScroll = true
        scrollToLatest(false)
    }
    function publishNearBottom() {
        const near = ConversationFormat.isNearBottom(contentHeight, contentY - originY, height)
        if (near !== lastNearBottom) {
            lastNearBottom = near
            store.isMessageListNearBottom = near
        }
    }
    // The second scroll lands once the rows laid out in the first have their heights.
    Timer { id: latestAgain; interval: 16; onTriggered: list.keepPinned() }
    NumberAnimation {
        id: endEasing
        target: list; property: "contentY"
        duration: 180; easing.type: Easing.OutQuad
        // The end is estimated for rows not made yet: land on the real one.
        onFinished: if (list.pinnedToEnd) list.positionViewAtEnd()
    }

    // Each wheel notch moves the list by the same distance (Flickable turns
    // notches into flicks whose length depends on their timing); a touchpad
    // moves it by what it reports.
    MouseArea {
        parent: list
        anchors.fill: parent
        z: 1
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            const delta = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y / 120 * list.wheelStep
            if (delta === 0) {
                wheel.accepted = false
                return
            }
            list.unpin()
            list.contentY = Math.min(Math.max(list.contentY - delta, list.originY), list.endY())
            list.returnToBounds()
        }
    }
    onMovingVerticallyChanged: if (movingVertically) unpin()
    onContentYChanged: publishNearBottom()
    onContentHeightChanged: { repin(); publishNearBottom() }
    onOriginYChanged: { repin(); publishNearBottom() }
    onHeightChanged: { repin(); publishNearBottom() }
    Component.onCompleted: presentationScroll()

    // The number of messages changed. The list's own count also announces
    // itself while it lays rows out, with no message added.
    function messagesAddedOrRemoved() {
        if (store.historyPrependAnchorID === "")
            scrollToLatest(true)
    }
    Connections {
        target: list.store.messages
        function onRowsInserted() { list.messagesAddedOrRemoved() }
        function onRowsRemoved() { list.messagesAddedOrRemoved() }
        function onModelReset() { list.messagesAddedOrRemoved() }
    }

    Connections {
        target: list.store
        function onPresentationIDChanged() { list.presentationScroll() }
        function onHistoryPrependAnchorIDChanged() {
            if (list.store.historyPrependAnchorID === "")
                return
            list.unpin()
            list.pinnedAnchorID = list.store.historyPrependAnchorID
            list.keepPinned()
            latestAgain.restart()
        }
    }

    header: Column {
        id: header
        // Qt 6.4's checker does not let a component see the ids of its file.
        readonly property ConversationMessageListView view: list // qmllint disable unqualified
        width: view.width
        topPadding: 17; bottomPadding: (statusCard.visible || earlier.visible) ? 15 : 0
        spacing: 15

        Rectangle {
            id: statusCard
            readonly property string kind: !header.view.viewModel.isAuthenticated ? "signIn"
                : header.view.store.isLoadingHistory ? "loading"
                : header.view.store.historyLoadFailed ? "failed" : ""
            visible: kind !== ""
            x: 18; width: header.view.width - 36
            height: 42; radius: 12
            color: VantelleConversationTheme.warmSurface
            border.color: VantelleConversationTheme.warmBorder; border.width: 0.8
            Row {
                anchors.left: parent.left; anchors.leftMargin: 13
                anchors.verticalCenter: parent.verticalCenter
                spacing: 9
                SymbolImage {
                    visible: statusCard.kind !== "loading"
                    width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter
                    name: statusCard.kind === "signIn" ? "person.crop.circle.badge.plus" : "exclamationmark.circle"
                    color: VantelleConversationTheme.bronze
                }
                ActivityIndicator {
                    visible: statusCard.kind === "loading"
                    width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter
                    color: VantelleConversationTheme.bronze
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, statusCard.width - 26 - 25 - 9 - (action.visible ? action.availableWidth + 17 : 0))
                    text: Texts.text(statusCard.kind === "signIn" ? "historySignInPrompt"
                                 : statusCard.kind === "loading" ? "historyLoading" : "historyLoadFailed", header.view.viewModel.language)
                    textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.calloutSize; font.weight: Font.Medium; color: VantelleConversationTheme.secondaryInk
                    elide: Text.ElideRight
                }
            }
            Button {
                id: action
                variant: Button.Link
                visible: statusCard.kind === "signIn" || statusCard.kind === "failed"
                anchors.right: parent.right; anchors.rightMargin: 13
                anchors.verticalCenter: parent.verticalCenter
                implicitHeight: 28
                text: Texts.text(statusCard.kind === "signIn" ? "historySignInAction" : "historyRetry", header.view.viewModel.language)
                font.pixelSize: VantelleConversationTheme.calloutSize; font.underline: true
                onClicked: statusCard.kind === "signIn" ? header.view.viewModel.signInForHistory() : header.view.viewModel.retryHistory()
            }
        }

        Button {
            id: earlier
            variant: Button.Soft
            visible: header.view.store.hasMoreHistory || header.view.store.isLoadingMoreHistory
            enabled: !header.view.store.isLoadingMoreHistory && !header.view.store.isInteractionLocked
            anchors.horizontalCenter: parent.horizontalCenter
            implicitHeight: 28
            spacing: 6
            font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium
            busy: header.view.store.isLoadingMoreHistory
            symbol: "clock.arrow.circlepath"
            text: Texts.text(header.view.store.isLoadingMoreHistory ? "historyLoadingEarlier" : "historyLoadEarlier", header.view.viewModel.language)
            onClicked: header.view.store.loadMoreHistory()
        }
    }
    footer: Item {
        width: ListView.view.width
        height: 17
    }

    delegate: ConversationMessageView {
        // Qt 6.4's checker does not let a component see the ids of its file.
        readonly property ConversationMessageListView view: list // qmllint disable unqualified
        width: view.width
        viewModel: view.viewModel
        isLast: index === view.count - 1
        onLastContentChanged: animated => view.scrollToLatest(animated)
    }
}
