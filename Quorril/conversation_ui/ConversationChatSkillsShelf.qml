import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Conversation
import Quorril.ConversationUi

// The chat-skills shelf: a horizontally scrolling row of quick-action chips.
Rectangle {
    id: shelf
    required property FullConversationViewModel viewModel
    readonly property ConversationStore store: viewModel.store
    readonly property bool overflow: ConversationFormat.chatSkillsOverflow(chips.contentWidth, chips.width)

    visible: viewModel.quickActions.length > 0
    implicitHeight: visible ? column.implicitHeight : 0
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: VantelleConversationTheme.warmSurface }
        GradientStop { position: 1; color: VantelleConversationTheme.faintBronze }
    }
    Rectangle {
        anchors.bottom: parent.bottom; width: parent.width; height: 1
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.warmBorder, 0.72)
    }

    Column {
        id: column
        x: 13; width: parent.width - 26
        topPadding: VantelleConversationTheme.spacingM; bottomPadding: 9
        spacing: VantelleConversationTheme.spacingS

        Item {
            width: parent.width; height: 22
            Row {
                spacing: 7
                Rectangle {
                    width: 22; height: 22; radius: VantelleConversationTheme.radiusS
                    gradient: Gradient {
                        GradientStop { position: 0; color: VantelleConversationTheme.bronzeHighlight }
                        GradientStop { position: 1; color: VantelleConversationTheme.bronze }
                    }
                    SymbolImage { anchors.centerIn: parent; width: 11; height: 11; name: "sparkles"; color: VantelleConversationTheme.white }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.text("conversationSkillsTitle", shelf.viewModel.language); textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.calloutSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.ink
                }
            }
            Row {
                visible: shelf.overflow
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    text: Texts.text("conversationStartersMoreHint", shelf.viewModel.language); textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.captionSize; font.weight: Font.Medium; color: VantelleConversationTheme.bronze
                }
                SymbolImage { width: 10; height: 10; anchors.verticalCenter: parent.verticalCenter; name: "arrow.right"; color: VantelleConversationTheme.bronze }
            }
        }

        ListView {
            id: chips
            width: parent.width; height: 38
            orientation: ListView.Horizontal
            spacing: VantelleConversationTheme.spacingS
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: shelf.viewModel.quickActions
            delegate: Button {
                required property var modelData
                // Qt 6.4's checker does not let a component see the ids of its file.
                readonly property ConversationChatSkillsShelf owner: shelf // qmllint disable unqualified
                objectName: "conversation.skill." + modelData.id
                variant: Button.Badge
                y: 1; height: 36
                enabled: !owner.store.isInteractionLocked
                text: modelData.title
                symbol: modelData.symbol
                symbolSize: 12
                toolTip: modelData.title
                // Above the chip it would cover the shelf's heading.
                toolTipBelow: true
                onClicked: owner.viewModel.performQuickAction(modelData.id)
            }
        }
    }
}
