import QtQuick

// The soft shadow of a rounded card. The software renderer has no blur, so
// it is a stack of translucent rounded rectangles from `blur` points inside
// the card's edge to `blur` points beyond it, weighted as a blur's bell
// curve: the shadow is at half its density at the edge and fades out
// smoothly beyond. Put it before the card (below it) with the card's
// geometry, for example `CardShadow { anchors.fill: card; radius: card.radius }`.
Item {
    id: shadow
    // The card's corner radius.
    property real radius: 0
    // The shadow's colour at its densest, opacity included.
    property color color: Qt.rgba(0, 0, 0, 0.1)
    // How far beyond the card's edge the shadow fades out.
    property real blur: 4
    property real offsetX: 0
    property real offsetY: 2
    readonly property int layers: Math.max(2, Math.min(12, Math.ceil(blur * 1.2)))
    // Each layer's share of the density, from the innermost out.
    readonly property var shares: {
        const weights = []
        let total = 0
        for (let i = 0; i < layers; ++i) {
            const t = 2 * (i + 0.5) / layers - 1 // -1 inside .. 1 beyond the edge
            weights.push(Math.exp(-2 * t * t))
            total += weights[i]
        }
        return weights.map(w => w / total)
    }

    Repeater {
        model: shadow.layers
        Rectangle {
            required property int index
            // Qt 6.4's checker does not let a delegate see the ids of its file.
            readonly property CardShadow stack: shadow // qmllint disable unqualified
            readonly property real spread: stack.blur * (2 * (index + 0.5) / stack.layers - 1)
            x: stack.offsetX - spread
            y: stack.offsetY - spread
            width: Math.max(0, stack.width + 2 * spread)
            height: Math.max(0, stack.height + 2 * spread)
            radius: Math.max(0, stack.radius + spread)
            color: Qt.rgba(stack.color.r, stack.color.g, stack.color.b, stack.color.a * stack.shares[index])
        }
    }
}
