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
    property string hoveredQuickActionID: ""
    readonly property bool overflow: ConversationFormat.chatSkillsOverflow(chips.contentWidth, chips.width)

    visible: viewModel.quickActions.length > 0
    implicitHeight: visible ? column.implicitHeight : 0
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: VantelleTheme.warmSurface }
        GradientStop { position: 1; color: VantelleTheme.withOpacity(VantelleTheme.bronze, 0.035) }
    }
    Rectangle {
        anchors.bottom: parent.bottom; width: parent.width; height: 1
        color: VantelleTheme.withOpacity(VantelleTheme.warmBorder, 0.72)
    }
    Connections {
        target: shelf.viewModel
        function onCharacterOrLanguageChanged() { shelf.hoveredQuickActionID = "" }
    }

    Column {
        id: column
        x: 13; width: parent.width - 26
        topPadding: 10; bottomPadding: 9
        spacing: 8

        Item {
            width: parent.width; height: 22
            Row {
                spacing: 7
                Rectangle {
                    width: 22; height: 22; radius: 7
                    gradient: Gradient {
                        GradientStop { position: 0; color: VantelleTheme.bronzeHighlight }
                        GradientStop { position: 1; color: VantelleTheme.bronze }
                    }
                    SymbolImage { anchors.centerIn: parent; width: 11; height: 11; name: "sparkles"; color: VantelleTheme.white }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.text("conversationSkillsTitle", shelf.viewModel.language); textFormat: Text.PlainText
                    font.pixelSize: 12; font.weight: Font.DemiBold; color: VantelleTheme.ink
                }
            }
            Row {
                visible: shelf.overflow
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    text: Texts.text("conversationStartersMoreHint", shelf.viewModel.language); textFormat: Text.PlainText
                    font.pixelSize: 10; font.weight: Font.Medium; color: VantelleTheme.bronze
                }
                SymbolImage { width: 10; height: 10; anchors.verticalCenter: parent.verticalCenter; name: "arrow.right"; color: VantelleTheme.bronze }
            }
        }

        ListView {
            id: chips
            width: parent.width; height: 38
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: shelf.viewModel.quickActions
            delegate: Button {
                id: chip
                required property var modelData
                readonly property bool isHovered: shelf.hoveredQuickActionID === modelData.id
                y: 1; height: 36
                implicitWidth: 5 + 24 + 7 + chipTitle.implicitWidth + 11
                enabled: !shelf.store.isInteractionLocked
                opacity: enabled ? 1 : 0.46
                Accessible.name: modelData.title
                hoverEnabled: true
                ToolTip { visible: chip.hovered; text: chip.modelData.title; delay: 800 }
                background: Rectangle {
                    radius: 11
                    color: chip.isHovered ? VantelleTheme.white : VantelleTheme.withOpacity(VantelleTheme.white, 0.76)
                    border.color: chip.isHovered ? VantelleTheme.withOpacity(VantelleTheme.bronze, 0.42) : VantelleTheme.warmBorder
                    border.width: chip.isHovered ? 1 : 0.8
                    Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.OutCubic } }
                    Behavior on border.color { ColorAnimation { duration: 140; easing.type: Easing.OutCubic } }
                    CardShadow {
                        anchors.fill: parent; z: -1
                        radius: 11; offsetY: 1
                        blur: chip.isHovered ? 4 : 2
                        color: VantelleTheme.withOpacity(VantelleTheme.bronze, chip.isHovered ? 0.12 : 0.045)
                    }
                }
                contentItem: Item {
                    Rectangle {
                        x: 5; anchors.verticalCenter: parent.verticalCenter
                        width: 24; height: 24; radius: 8
                        color: chip.isHovered ? VantelleTheme.bronze : VantelleTheme.withOpacity(VantelleTheme.bronze, 0.09)
                        Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.OutCubic } }
                        SymbolImage {
                            anchors.centerIn: parent; width: 12; height: 12
                            name: chip.modelData.symbol; color: chip.isHovered ? VantelleTheme.white : VantelleTheme.bronze
                        }
                    }
                    Text {
                        id: chipTitle
                        x: 36; anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.title; textFormat: Text.PlainText
                        font.pixelSize: 11; font.weight: Font.DemiBold; color: VantelleTheme.ink
                    }
                }
                HoverHandler {
                    onHoveredChanged: shelf.hoveredQuickActionID = hovered ? chip.modelData.id
                                                                           : (shelf.hoveredQuickActionID === chip.modelData.id ? "" : shelf.hoveredQuickActionID)
                }
                onClicked: shelf.viewModel.performQuickAction(modelData.id)
            }
        }
    }
}
