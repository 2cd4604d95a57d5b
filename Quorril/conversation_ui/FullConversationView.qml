import QtQuick
import QtQuick.Layouts
import Quorril.Ui
import Quorril.Conversation
import Quorril.ConversationUi

// The conversation window's content: header, message list, starter row and
// composer, with the guidance sheet and the meditation lock overlay.
Rectangle {
    id: root
    required property FullConversationViewModel viewModel
    readonly property ConversationStore store: viewModel.store

    color: VantelleConversationTheme.white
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
        // Qt 6.4's checker does not let a component see the ids of its file.
        sourceComponent: MeditationUsageLockOverlay { language: root.viewModel.language } // qmllint disable unqualified
    }

    // The sheet's window exists only while it is shown.
    Loader {
        active: root.viewModel.isShowingConversationGuidance
        sourceComponent: ConversationGuidanceView {
            // Qt 6.4's checker does not let a component see the ids of its file.
            readonly property FullConversationView owner: root // qmllint disable unqualified
            viewModel: owner.viewModel
            transientParent: owner.Window.window
            visible: true
            onClosing: owner.viewModel.isShowingConversationGuidance = false
            onDismissRequested: owner.viewModel.isShowingConversationGuidance = false
        }
    }
}
