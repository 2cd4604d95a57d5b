import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Pet

// The character on the desktop with its overlays: hover strip, interaction
// card, toast and reminder bubble. All behaviour is in PetViewModel.
Item {
    id: view
    property PetHitTestState hitTestState
    readonly property PetViewModel pet: model

    width: 505
    height: 836

    PetViewModel {
        id: model
        hitTestState: view.hitTestState
    }
    Component.onCompleted: model.appear()
    Component.onDestruction: model.disappear()

    Accessible.role: Accessible.Graphic
    Accessible.name: Texts.text("petAccessibility", model.language)
    Accessible.description: Texts.text("petHelp", model.language)

    // The part of the panel its screen shows; the overlays shift sideways to stay on it.
    readonly property rect screenArea: hitTestState ? hitTestState.screenArea : Qt.rect(0, 0, 0, 0)
    // The room the overlays are laid out in.
    readonly property real overlayWidth: stack.width
    readonly property real overlayHeight: stack.height

    PetPointerTracker {
        anchors.fill: parent
        actions: model.actions
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => model.showContextMenu(view.mapToGlobal(eventPoint.position))
    }

    Item {
        id: stack
        anchors.fill: parent
        anchors.margins: VantelleConversationTheme.spacingXS

        PetCharacterView {
            pet: model
            width: 246
            height: 246
            x: (stack.width - width) / 2
            y: 786 - height
        }

        PetOverlaySlot {
            id: bubbleSlot
            wanted: model.reminder.hasReminder
            sourceComponent: Component {
                PetReminderBubble {
                    // Qt 6.4's checker does not let a component see the ids of its file.
                    readonly property PetView petView: view // qmllint disable unqualified
                    readonly property PetOverlaySlot slot: bubbleSlot // qmllint disable unqualified
                    pet: petView.pet
                    root: petView
                    x: petView.pet.overlayX(width, petView.overlayWidth, petView.screenArea)
                    y: shown ? petView.pet.overlayY(584.9, 8, petView.pet.characterScale) : -40
                    shown: slot.ready && slot.wanted
                }
            }
        }

        PetOverlaySlot {
            id: cardSlot
            wanted: model.actions.isInteractionCardVisible && !model.reminder.hasReminder
            sourceComponent: Component {
                PetInteractionCard {
                    // Qt 6.4's checker does not let a component see the ids of its file.
                    readonly property PetView petView: view // qmllint disable unqualified
                    readonly property PetOverlaySlot slot: cardSlot // qmllint disable unqualified
                    pet: petView.pet
                    root: petView
                    x: petView.pet.overlayX(width, petView.overlayWidth, petView.screenArea)
                    y: petView.pet.overlayY(141, 18, petView.pet.characterScale)
                    shown: slot.ready && slot.wanted
                }
            }
        }

        PetOverlaySlot {
            id: toastSlot
            wanted: model.toast.hasToast && !model.reminder.hasReminder && !model.actions.isInteractionCardVisible
            sourceComponent: Component {
                PetToastView {
                    // Qt 6.4's checker does not let a component see the ids of its file.
                    readonly property PetView petView: view // qmllint disable unqualified
                    readonly property PetOverlaySlot slot: toastSlot // qmllint disable unqualified
                    pet: petView.pet
                    x: petView.pet.overlayX(width, petView.overlayWidth, petView.screenArea)
                    y: petView.pet.overlayY(52, 16, petView.pet.characterScale) - (shown ? 0 : 24)
                    shown: slot.ready && slot.wanted
                }
            }
        }

        PetOverlaySlot {
            id: stripSlot
            wanted: model.actions.isQuickActionsVisible && !model.actions.isInteractionCardVisible
            sourceComponent: Component {
                PetQuickActions {
                    // Qt 6.4's checker does not let a component see the ids of its file.
                    readonly property PetView petView: view // qmllint disable unqualified
                    readonly property PetOverlaySlot slot: stripSlot // qmllint disable unqualified
                    pet: petView.pet
                    root: petView
                    x: petView.pet.overlayX(width, petView.overlayWidth, petView.screenArea)
                    y: petView.overlayHeight - height + 10 + (shown ? 0 : 16)
                    shown: slot.ready && slot.wanted
                }
            }
        }
    }
}
