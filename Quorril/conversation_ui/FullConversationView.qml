import QtQuick
import QtQuick.Controls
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
    // What covers the conversation while a meditation runs. The meditation
    // feature sets its own overlay here; the default says the same in short.
    property Component meditationLockOverlay: defaultLockOverlay

    function t(key) { return root.viewModel.language, root.viewModel.text(key) }

    color: VantelleTheme.white
    implicitWidth: 680; implicitHeight: 720

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        enabled: !root.viewModel.isMeditationLocked

        ConversationHeader {
            Layout.fillWidth: true
            viewModel: root.viewModel
            onGuidanceRequested: root.viewModel.isShowingConversationGuidance = true
        }
        ConversationMessageListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewModel: root.viewModel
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

    Loader {
        anchors.fill: parent
        active: root.viewModel.isMeditationLocked
        sourceComponent: root.meditationLockOverlay
        z: 10
    }

    Component {
        id: defaultLockOverlay
        Rectangle {
            color: VantelleTheme.withOpacity(VantelleTheme.white, 0.94)
            Accessible.role: Accessible.Dialog
            Accessible.name: root.t("meditationUsageLockedTitle")
            MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons }
            Column {
                anchors.centerIn: parent
                width: Math.min(parent.width - 64, 360)
                spacing: 8
                Text {
                    width: parent.width
                    text: root.t("meditationUsageLockedTitle"); textFormat: Text.PlainText
                    font.pixelSize: 17; font.weight: Font.DemiBold; color: VantelleTheme.ink
                    horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                }
                Text {
                    width: parent.width
                    text: root.t("meditationUsageLockedMessage"); textFormat: Text.PlainText
                    font.pixelSize: 13; color: VantelleTheme.secondaryInk
                    horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                }
            }
        }
    }

    ConversationGuidanceView {
        id: guidanceSheet
        viewModel: root.viewModel
        transientParent: root.Window.window
        visible: root.viewModel.isShowingConversationGuidance
        onClosing: root.viewModel.isShowingConversationGuidance = false
        onDismissRequested: root.viewModel.isShowingConversationGuidance = false
    }
}
