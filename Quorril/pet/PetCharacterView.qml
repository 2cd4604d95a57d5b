import QtQuick
import Quorril.Pet

// The character's artwork in its 246 pt box: breathing, leaning towards the
// pointer, blinking through the eye window, and asleep with rising letters.
// Both layers draw cached images; only a change of pose draws anew.
Item {
    id: box
    required property PetViewModel pet
    readonly property var art: pet.artwork

    // Lean, shift, blink and sleep come animated from C++ (PetPose).
    readonly property PetPose pose: pet.idleLife.pose
    readonly property real sleepAmount: pose.sleepAmount

    readonly property real lean: pose.lean
    readonly property real shiftX: pose.shiftX
    readonly property real shiftY: pose.shiftY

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
        eyesOpacity: Math.max(box.pose.blinkAmount, box.sleepAmount)
    }
    Binding {
        target: box.pose
        property: "pixelRatio"
        value: box.Screen.devicePixelRatio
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
