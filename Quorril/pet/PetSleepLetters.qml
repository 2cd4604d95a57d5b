import QtQuick

// Three letters that grow, drift up and to the right and fade, each a third
// of a 2.1 s period after the previous one. Ticks only while asleep.
Item {
    id: letters
    property bool running: false
    property real t: 0
    visible: opacity > 0
    opacity: running ? 1 : 0
    scale: running ? 1 : 0.8
    Behavior on opacity { NumberAnimation { duration: 550 } }
    Behavior on scale { NumberAnimation { duration: 550 } }

    Timer {
        interval: 125
        repeat: true
        running: letters.running
        onTriggered: letters.t = Date.now() / 1000
    }

    Repeater {
        model: 3
        Item {
            required property int index
            readonly property real p: ((letters.t / 2.1) + index / 3) % 1
            anchors.centerIn: parent
            width: glyph.implicitWidth; height: glyph.implicitHeight
            scale: 0.68 + 0.62 * p
            opacity: Math.min(1.7 * Math.sin(Math.PI * p), 1)
            transform: Translate { x: 27 * p; y: -58 * p }
            Text {
                x: 1.4; y: 1.4
                text: glyph.text; font: glyph.font
                color: Qt.rgba(0.24, 0.12, 0.06, 0.9)
            }
            Text {
                id: glyph
                text: index === 2 ? "Z" : "z"
                font.pixelSize: index === 2 ? 30 : 22
                font.weight: Font.Black
                color: Qt.rgba(1, 0.82, 0.22, 1)
                style: Text.Outline
                styleColor: Qt.rgba(1, 0.72, 0.12, 0.35)
            }
        }
    }
}
