import QtQuick
import Quorril.Pet

// The character's artwork in its 246 pt box: breathing, leaning towards the
// pointer, blinking through the eye window, and asleep with rising letters.
// Only the transform changes from frame to frame; the artwork is painted once.
Item {
    id: box
    required property PetViewModel pet
    readonly property var art: pet.artwork
    readonly property real phi: pet.isSleeping ? 0 : pet.breathPhase
    readonly property real s: 0.75 * pet.characterScale

    Item {
        id: figure
        anchors.fill: parent
        property real lean: box.pet.isSleeping ? -2.2 : box.pet.lookOffset.width * 0.55
        property real shiftX: 2.4 * box.pet.lookOffset.width
        property real shiftY: box.pet.isSleeping ? 2 : 1.2 * box.pet.lookOffset.height
        Behavior on lean { NumberAnimation { duration: 280; easing.type: Easing.InOutQuad } }
        Behavior on shiftX { NumberAnimation { duration: 280; easing.type: Easing.InOutQuad } }
        Behavior on shiftY { NumberAnimation { duration: 280; easing.type: Easing.InOutQuad } }

        transform: [
            Scale {
                origin.x: 123; origin.y: 246
                xScale: box.s * (1 + 0.0055 * box.phi)
                yScale: box.s * (1 + 0.015 * box.phi)
            },
            Rotation { origin.x: 123; origin.y: 246; angle: figure.lean },
            Translate { x: figure.shiftX; y: figure.shiftY }
        ]

        PetArtworkItem {
            anchors.fill: parent
            name: box.art.idle
        }
        PetArtworkItem {
            anchors.fill: parent
            name: box.art.eyesClosed
            sourceOffset: box.art.sourceOffset
            windowOffset: box.art.maskOffset
            windowSize: box.pet.isSleeping ? box.art.sleepMaskSize : box.art.blinkMaskSize
            featherRadius: box.art.maskFeatherRadius
            opacity: box.pet.isBlinking || box.pet.isSleeping ? 1 : 0
            Behavior on opacity {
                NumberAnimation {
                    duration: 1000 * (box.pet.isBlinking ? box.art.closeDuration : box.art.openDuration)
                }
            }
        }
    }

    PetSleepLetters {
        width: 88; height: 96
        x: (box.width - width) / 2 + 58
        y: (box.height - height) / 2 - 76
        running: box.pet.isSleeping
    }
}
