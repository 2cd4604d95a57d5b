import QtQuick
import Quorril.Pet

// Stands in for the pet view: the character image where the pet view draws
// it (a 246 pt box, bottom 44 pt above the panel's bottom, drawn at 0.75 x
// the size factor), nothing else.
Item {
    id: root
    property PetHitTestState hitTestState
    readonly property real characterScale: hitTestState ? hitTestState.characterScale : 1.0

    Image {
        source: "image://hushwendpet/placeholder"
        width: 246
        height: 246
        x: (root.width - width) / 2
        y: root.height - 44 - height
        transform: Scale {
            origin.x: 123
            origin.y: 246
            xScale: 0.75 * root.characterScale
            yScale: 0.75 * root.characterScale
        }
        smooth: true
        fillMode: Image.PreserveAspectFit
    }
}
