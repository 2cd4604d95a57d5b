import QtQuick
import QtQuick.Layouts
import Quorril.Ui
import Quorril.L10n
import Quorril.Conversation
import Quorril.ConversationUi

// The conversation window's content: header, message list, starter row and
// composer, with the guidance sheet and the meditation lock overlay.
Rectangle {
    id: root
    required property FullConversationViewModel viewModel
    readonly property ConversationStore store: viewModel.store

    color: VantelleTheme.white
    implicitWidth: 680; implicitHeight: 720

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        enabled: !root.viewModel.isMeditationLocked
        // What the lock covers stands still.
        FramePacing.hold: root.viewModel.isMeditationLocked

        ConversationHeader {
            Layout.fillWidth: true
            viewModel: root.viewModel
            onGuidanceRequested: root.viewModel.isShowingConversationGuidance = true
        }
        // Built once the window's first frame is up, so that the window shows
        // at once and its rows follow a frame later.
        Loader {
            id: messageList
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        ConversationStarterRow {
            Layout.fillWidth: true
            z: 2
            visible: root.store.canShowConversationStarters
            viewModel: root.viewModel
        }
        ConversationComposer {
            Layout.fillWidth: true
            viewModel: root.viewModel
        }
    }

    Connections {
        target: root.Window.window
        enabled: messageList.status === Loader.Null
        function onFrameSwapped() {
            messageList.setSource("ConversationMessageListView.qml", { viewModel: root.viewModel })
        }
    }

    // While a meditation runs it covers the conversation and takes every click.
    Loader {
        objectName: "meditationLockOverlay"
        anchors.fill: parent
        active: root.viewModel.isMeditationLocked
        z: 10
        sourceComponent: MeditationUsageLockOverlay { language: root.viewModel.language }
    }

    // The sheet's window exists only while it is shown.
    Loader {
        active: root.viewModel.isShowingConversationGuidance
        sourceComponent: ConversationGuidanceView {
            viewModel: root.viewModel
            transientParent: root.Window.window
            visible: true
            onClosing: root.viewModel.isShowingConversationGuidance = false
            onDismissRequested: root.viewModel.isShowingConversationGuidance = false
        }
    }
}
