import QtQuick
import Quorril.Pet

// The character's artwork in its 246 pt box: breathing, leaning towards the
// pointer, blinking through the eye window, and asleep with rising letters.
// Both layers draw cached images; only a change of pose draws anew.
Item {
    id: box
    required property PetViewModel pet
    readonly property var art: pet.artwork

    // 0 awake, 1 asleep: falling asleep eases in and out over 0.55 s, waking
    // eases out over 0.24 s. It tilts the figure, closes the eyes and shows
    // the letters.
    property real sleepAmount: pet.idleLife.isSleeping ? 1 : 0
    Behavior on sleepAmount {
        id: sleepMotion
        NumberAnimation {
            duration: sleepMotion.targetValue === 1 ? 550 : 240
            easing.type: sleepMotion.targetValue === 1 ? Easing.InOutQuad : Easing.OutQuad
        }
    }
    // Turning towards the pointer, 0.28 s for each change.
    property real lookLean: pet.idleLife.lookOffset.width * 0.55
    property real lookShiftX: 2.4 * pet.idleLife.lookOffset.width
    property real lookShiftY: 1.2 * pet.idleLife.lookOffset.height
    Behavior on lookLean { NumberAnimation { duration: 280; easing.type: Easing.InOutQuad } }
    Behavior on lookShiftX { NumberAnimation { duration: 280; easing.type: Easing.InOutQuad } }
    Behavior on lookShiftY { NumberAnimation { duration: 280; easing.type: Easing.InOutQuad } }
    // Blinks close with an ease-out and open with an ease-in.
    property real blink: pet.idleLife.isBlinking ? 1 : 0
    Behavior on blink {
        id: blinkMotion
        NumberAnimation {
            duration: 1000 * (blinkMotion.targetValue === 1 ? box.art.closeDuration : box.art.openDuration)
            easing.type: blinkMotion.targetValue === 1 ? Easing.OutQuad : Easing.InQuad
        }
    }

    readonly property real lean: lookLean + (-2.2 - lookLean) * sleepAmount
    readonly property real shiftX: lookShiftX * (1 - sleepAmount)
    readonly property real shiftY: lookShiftY + (2 - lookShiftY) * sleepAmount

    PetFigureItem {
        id: figure
        anchors.fill: parent
        artwork: box.art
        characterScale: box.pet.characterScale
        breathPhase: box.pet.idleLife.isSleeping ? 0 : box.pet.idleLife.motion.breathPhase
        lean: box.lean
        shiftX: box.shiftX
        shiftY: box.shiftY
        sleeping: box.pet.idleLife.isSleeping
        eyesOpacity: Math.max(box.blink, box.sleepAmount)
    }
    Binding {
        target: box.pet.idleLife.motion
        property: "breathResolution"
        value: figure.breathResolution
    }

    PetSleepLettersItem {
        anchors.fill: parent
        visible: appearance > 0
        appearance: box.sleepAmount
        time: box.pet.idleLife.motion.lettersTime
        characterScale: box.pet.characterScale
        lean: box.lean
        shiftX: box.shiftX
        shiftY: box.shiftY
    }
}
