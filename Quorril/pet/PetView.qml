pragma ComponentBehavior: Bound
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
        anchors.margins: 6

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
                    pet: model
                    root: view
                    x: model.overlayX(width, stack.width, view.screenArea)
                    y: shown ? model.overlayY(584.9, 8, model.characterScale) : -40
                    shown: bubbleSlot.ready && bubbleSlot.wanted
                }
            }
        }

        PetOverlaySlot {
            id: cardSlot
            wanted: model.actions.isInteractionCardVisible && !model.reminder.hasReminder
            sourceComponent: Component {
                PetInteractionCard {
                    pet: model
                    root: view
                    x: model.overlayX(width, stack.width, view.screenArea)
                    y: model.overlayY(141, 18, model.characterScale)
                    shown: cardSlot.ready && cardSlot.wanted
                }
            }
        }

        PetOverlaySlot {
            id: toastSlot
            wanted: model.toast.hasToast && !model.reminder.hasReminder && !model.actions.isInteractionCardVisible
            sourceComponent: Component {
                PetToastView {
                    pet: model
                    x: model.overlayX(width, stack.width, view.screenArea)
                    y: model.overlayY(52, 16, model.characterScale) - (shown ? 0 : 24)
                    shown: toastSlot.ready && toastSlot.wanted
                }
            }
        }

        PetOverlaySlot {
            id: stripSlot
            wanted: model.actions.isQuickActionsVisible && !model.actions.isInteractionCardVisible
            sourceComponent: Component {
                PetQuickActions {
                    pet: model
                    root: view
                    x: model.overlayX(width, stack.width, view.screenArea)
                    y: stack.height - height + 10 + (shown ? 0 : 16)
                    shown: stripSlot.ready && stripSlot.wanted
                }
            }
        }
    }
}
