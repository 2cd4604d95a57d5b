import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Conversation
import Quorril.ConversationUi

// Suggested opening questions: a launcher bar, or the open panel of cards
// that each send their question.
Rectangle {
    id: starters
    required property FullConversationViewModel viewModel
    readonly property ConversationStore store: viewModel.store
    readonly property bool isOpen: store.showsConversationStarters
    property string hoveredStarterID: ""
    readonly property var hoveredStarter: {
        const list = viewModel.starters
        for (let i = 0; i < list.length; ++i)
            if (list[i].id === hoveredStarterID)
                return list[i]
        return null
    }

    implicitHeight: isOpen ? panel.implicitHeight : 34
    color: VantelleConversationTheme.faintBronze
    Rectangle { width: parent.width; height: 1; color: VantelleConversationTheme.separator }
    Behavior on implicitHeight { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
    clip: !isOpen

    Connections {
        target: starters.viewModel
        function onCharacterOrLanguageChanged() { starters.hoveredStarterID = "" }
    }

    // Launcher: the whole bar opens the panel; its hint sits under the button's trailing end.
    // The launcher and the hovered card's question are made only while they show.
    Loader {
        anchors.fill: parent
        active: !starters.isOpen
        sourceComponent: Item {
            id: launcher
            // Qt 6.4's checker does not let a component see the ids of its file.
            readonly property ConversationStarterRow owner: starters // qmllint disable unqualified
            Row {
                anchors.right: parent.right; anchors.rightMargin: 15
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7
                Text {
                    text: Texts.text("conversationStartersOpenHint", launcher.owner.viewModel.language); textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.captionSize; font.weight: Font.Medium; color: VantelleConversationTheme.bronze
                }
                SymbolImage { width: 9; height: 9; anchors.verticalCenter: parent.verticalCenter; name: "chevron.up"; color: VantelleConversationTheme.bronze }
            }
            Button {
                variant: Button.Link
                anchors.fill: parent
                alignment: Qt.AlignLeft
                leftPadding: 15
                spacing: 7
                symbol: "sparkles"
                symbolSize: 11
                font.pixelSize: VantelleConversationTheme.footnoteSize
                text: Texts.text("conversationStartersOpen", launcher.owner.viewModel.language)
                onClicked: if (launcher.owner.store.canShowConversationStarters) launcher.owner.store.showsConversationStarters = true
            }
        }
    }

    // Panel.
    Column {
        id: panel
        visible: starters.isOpen
        x: 15; width: parent.width - 30
        topPadding: VantelleConversationTheme.spacingS; bottomPadding: VantelleConversationTheme.spacingS
        spacing: 7

        Item {
            width: parent.width; height: 22
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: VantelleConversationTheme.spacingS
                SymbolImage { width: 11; height: 11; anchors.verticalCenter: parent.verticalCenter; name: "sparkles"; color: VantelleConversationTheme.bronze }
                Text {
                    width: Math.min(implicitWidth, panel.width - 19 - trailing.width - 16)
                    elide: Text.ElideRight
                    text: Texts.text("conversationStartersTitle", starters.viewModel.language); textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.calloutSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.ink
                }
            }
            Row {
                id: trailing
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                spacing: VantelleConversationTheme.spacingS
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        text: Texts.text("conversationStartersMoreHint", starters.viewModel.language); textFormat: Text.PlainText
                        font.pixelSize: VantelleConversationTheme.captionSize; font.weight: Font.Medium; color: VantelleConversationTheme.bronze
                    }
                    SymbolImage { width: 10; height: 10; anchors.verticalCenter: parent.verticalCenter; name: "arrow.right"; color: VantelleConversationTheme.bronze }
                }
                Button {
                    id: hideButton
                    variant: Button.Close
                    width: 22; height: 22
                    symbol: "xmark"
                    symbolSize: 9
                    toolTip: Texts.text("conversationStartersHide", starters.viewModel.language)
                    onClicked: starters.store.showsConversationStarters = false
                }
            }
        }

        ListView {
            id: cards
            objectName: "conversation.starterCards"
            width: parent.width; height: 50
            orientation: ListView.Horizontal
            spacing: 9
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: starters.viewModel.starters
            delegate: Button {
                id: starterCard
                required property var modelData
                // Qt 6.4's checker does not let a component see the ids of its file.
                readonly property ConversationStarterRow owner: starters // qmllint disable unqualified
                variant: Button.Card
                width: 254; height: 48
                y: 1
                enabled: !owner.store.isInteractionLocked
                text: modelData.text
                symbol: "paperplane.fill"
                symbolSize: 10
                onHoveredChanged: owner.hoveredStarterID = hovered ? modelData.id
                                                                 : (owner.hoveredStarterID === modelData.id ? "" : owner.hoveredStarterID)
                onClicked: {
                    owner.hoveredStarterID = ""
                    owner.viewModel.sendPrompt(modelData.promptKey)
                }
            }
        }
    }

    // The full question of the hovered card, above the panel.
    Loader {
        active: starters.isOpen && starters.hoveredStarter !== null
        x: 15
        width: Math.min(460, starters.width - 30)
        y: starters.height - height - 64
        sourceComponent: Rectangle {
            id: tip
            // Qt 6.4's checker does not let a component see the ids of its file.
            readonly property ConversationStarterRow owner: starters // qmllint disable unqualified
            objectName: "conversation.starterTip"
            NumberAnimation on opacity { from: 0; to: 1; duration: 120 }
            height: tipText.implicitHeight + 20
            radius: 12
            color: VantelleConversationTheme.white
            border.color: VantelleConversationTheme.warmBorder; border.width: 1
            CardShadow {
                anchors.fill: parent; z: -1
                radius: 12; blur: 10; offsetY: 4
                color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.shadow, 0.46)
            }
            Text {
                id: tipText
                x: 13; y: 10; width: parent.width - 26
                text: tip.owner.hoveredStarter ? tip.owner.hoveredStarter.text : ""
                textFormat: Text.PlainText
                font.pixelSize: VantelleConversationTheme.calloutSize; font.weight: Font.Medium; color: VantelleConversationTheme.ink
                wrapMode: Text.Wrap
            }
        }
    }
}
