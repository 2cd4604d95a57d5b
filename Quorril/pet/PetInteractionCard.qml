pragma ComponentBehavior: Bound
import QtQuick
import Quorril.Ui
import Quorril.Pet

// The interaction card: glyph, title, prompt, close button and the
// character's card actions in two columns.
Item {
    id: card
    required property PetViewModel pet
    required property Item root
    property bool shown: false

    width: 294
    height: body.height + 4
    visible: opacity > 0
    opacity: shown ? 1 : 0
    scale: shown ? 1 : 0.92
    transformOrigin: Item.Bottom
    Behavior on opacity { NumberAnimation { duration: card.shown ? 260 : 160; easing.type: Easing.OutQuad } }
    Behavior on scale { NumberAnimation { duration: card.shown ? 260 : 160; easing.type: Easing.OutBack } }

    function report() {
        const state = pet.hitTestState
        if (!state || !shown)
            return
        state.interactionCardFrame = body.mapToItem(root, 0, 0, body.width, body.height)
        state.interactionCardCloseButtonFrame = closeButton.mapToItem(root, 0, 0, closeButton.width, closeButton.height)
        const frames = {}
        for (let i = 0; i < cells.count; ++i) {
            const cell = cells.itemAt(i)
            if (cell)
                frames[cell.actionId] = cell.mapToItem(root, 0, 0, cell.width, cell.height)
        }
        state.interactionCardActionFrames = frames
    }
    // Once for all the changes of one turn. Qt 6.4's checker takes
    // Qt.callLater for a property.
    function reportLater() { Qt.callLater(report) } // qmllint disable type
    onShownChanged: if (shown) card.reportLater()
    onYChanged: if (shown) card.reportLater()
    onXChanged: if (shown) card.reportLater()
    onScaleChanged: if (shown && scale === 1) card.reportLater()
    Connections {
        target: card.pet.actions
        function onCardActionsChanged() { card.reportLater() }
    }

    Rectangle {
        id: body
        y: 4
        width: parent.width
        height: column.implicitHeight + 28
        radius: 19
        color: VantelleConversationTheme.white
        border.color: VantelleConversationTheme.warmBorder
        border.width: 0.8

        Column {
            id: column
            x: 14; y: 14
            width: parent.width - 28
            spacing: 9

            Row {
                width: parent.width
                spacing: VantelleConversationTheme.spacingM
                Rectangle {
                    width: 29; height: 29; radius: 14.5
                    color: VantelleConversationTheme.bronze
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        anchors.centerIn: parent
                        text: card.pet.actions.characterGlyph
                        textFormat: Text.PlainText
                        font.pixelSize: Math.round(card.pet.actions.interactionGlyphFontSize)
                        font.weight: Font.DemiBold
                        font.family: "serif"
                        color: VantelleConversationTheme.white
                    }
                }
                Column {
                    width: parent.width - 29 - 23 - 20
                    spacing: 1
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: parent.width
                        text: card.pet.actions.cardTitle
                        textFormat: Text.PlainText
                        font.pixelSize: VantelleConversationTheme.bodySize; font.weight: Font.DemiBold
                        color: VantelleConversationTheme.ink
                        elide: Text.ElideRight
                        fontSizeMode: Text.HorizontalFit; minimumPixelSize: 10
                    }
                    Text {
                        id: prompt
                        objectName: "cardPrompt"
                        width: parent.width
                        text: card.pet.actions.cardPrompt
                        textFormat: Text.PlainText
                        font.pixelSize: VantelleConversationTheme.footnoteSize
                        color: VantelleConversationTheme.secondaryInk
                        // A prompt a little too long for one line shrinks onto it rather
                        // than leave its last word (or character and full stop) alone
                        // on a second line; a longer one wraps onto two.
                        readonly property bool fitsShrunk: promptMetrics.advanceWidth * 0.82 <= width
                        wrapMode: fitsShrunk ? Text.NoWrap : Text.Wrap
                        fontSizeMode: fitsShrunk ? Text.HorizontalFit : Text.FixedSize
                        minimumPixelSize: 9
                        maximumLineCount: 2; elide: Text.ElideRight
                        TextMetrics {
                            id: promptMetrics
                            font: prompt.font
                            text: card.pet.actions.cardPrompt
                        }
                    }
                }
                Button {
                    id: closeButton
                    variant: Button.Close
                    width: 23; height: 23
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "xmark"
                    symbolSize: 9
                    onClicked: card.pet.actions.closeInteractionCard()
                }
            }

            Grid {
                columns: 2
                columnSpacing: 7
                rowSpacing: 7
                Repeater {
                    id: cells
                    model: card.pet.actions.cardActions
                    VantelleCardActionButtonStyle {
                        // Two to a row: a long label may take the whole plate before it shrinks.
                        horizontalPadding: 0
                        required property petActionButton modelData
                        readonly property string actionId: modelData.id
                        onXChanged: card.reportLater()
                        onYChanged: card.reportLater()
                        width: (column.width - 7) / 2
                        text: modelData.title
                        symbol: modelData.systemImage
                        enabled: modelData.enabled
                        onClicked: card.pet.actions.pressCardAction(modelData.id)
                    }
                }
            }
        }
    }
}
