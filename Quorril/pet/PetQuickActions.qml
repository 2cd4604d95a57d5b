pragma ComponentBehavior: Bound
import QtQuick
import Quorril.Ui
import Quorril.Pet

// The hover strip: the character's hover actions on a white rounded plate.
Item {
    id: strip
    required property PetViewModel pet
    required property Item root
    property bool shown: false

    width: plate.width
    height: plate.height + 8
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: strip.shown ? 180 : 220; easing.type: Easing.OutQuad } }
    Behavior on y { NumberAnimation { duration: strip.shown ? 180 : 220; easing.type: Easing.OutQuad } }

    function report() {
        if (pet.hitTestState)
            pet.hitTestState.quickActionsFrame = shown ? plate.mapToItem(root, 0, 0, plate.width, plate.height) : Qt.rect(0, 0, 0, 0)
    }
    onShownChanged: report()
    onXChanged: report()
    onYChanged: report()
    onWidthChanged: report()

    // The shadow spreads beyond the strip, so the strip does not clip.
    CardShadow {
        anchors.fill: plate
        radius: plate.radius
        blur: 14
        offsetY: 7
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.shadow, 0.72)
    }
    Rectangle {
        id: plate
        width: row.implicitWidth + 12
        height: row.implicitHeight + 12
        radius: 16
        // The buttons lie inside: clipping lets pointer delivery skip them
        // while the pointer moves over the figure.
        clip: true
        color: VantelleConversationTheme.white
        border.color: VantelleConversationTheme.warmBorder
        border.width: 0.8
        Row {
            id: row
            anchors.centerIn: parent
            spacing: VantelleConversationTheme.spacingXS
            Repeater {
                model: strip.pet.actions.hoverActions
                VantelleCardActionButtonStyle {
                    required property petActionButton modelData
                    text: modelData.title
                    symbol: modelData.systemImage
                    enabled: modelData.enabled
                    onClicked: strip.pet.actions.pressHoverAction(modelData.id)
                }
            }
        }
    }
}
