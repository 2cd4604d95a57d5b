import QtQuick
import Quorril.Pet

// The character's artwork in its 246 pt box: breathing, leaning towards the
// pointer, blinking through the eye window, and asleep with rising letters.
// Both layers draw cached images; only a change of pose draws anew.
Item {
    id: box
    required property PetViewModel pet
    readonly property bool sleeping: pet.isSleeping
    property real lean: sleeping ? -2.2 : pet.lookOffset.width * 0.55
    property real shiftX: 2.4 * pet.lookOffset.width
    property real shiftY: sleeping ? 2 : 1.2 * pet.lookOffset.height
    Behavior on lean { NumberAnimation { duration: 280; easing.type: Easing.InOutQuad } }
    Behavior on shiftX { NumberAnimation { duration: 280; easing.type: Easing.InOutQuad } }
    Behavior on shiftY { NumberAnimation { duration: 280; easing.type: Easing.InOutQuad } }

    PetFigureItem {
        id: figure
        anchors.fill: parent
        artwork: box.pet.artwork
        characterScale: box.pet.characterScale
        breathPhase: box.sleeping ? 0 : box.pet.motion.breathPhase
        lean: box.lean
        shiftX: box.shiftX
        shiftY: box.shiftY
        sleeping: box.sleeping
        eyesOpacity: box.pet.isBlinking || box.sleeping ? 1 : 0
        Behavior on eyesOpacity {
            NumberAnimation {
                duration: 1000 * (box.pet.isBlinking ? box.pet.artwork.closeDuration : box.pet.artwork.openDuration)
                easing.type: box.pet.isBlinking ? Easing.OutQuad : Easing.InQuad
            }
        }
    }
    Binding {
        target: box.pet.motion
        property: "breathResolution"
        value: figure.breathResolution
    }

    PetSleepLettersItem {
        anchors.fill: parent
        time: box.pet.motion.lettersTime
        characterScale: box.pet.characterScale
        lean: box.lean
        shiftX: box.shiftX
        shiftY: box.shiftY
        visible: appearance > 0
        appearance: box.sleeping ? 1 : 0
        Behavior on appearance { NumberAnimation { duration: 550 } }
    }
}
