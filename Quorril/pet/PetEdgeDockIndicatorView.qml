pragma ComponentBehavior: Bound
import QtQuick
import Quorril.Ui
import Quorril.Pet

// The wooden door frame left at the screen edge where the pet is docked: a
// dark opening at the edge, a jamb on the inner side, a beam top and bottom.
Item {
    id: door
    property string edge: "left"
    property real characterScale: 1.0
    readonly property bool isLeft: edge !== "right"
    readonly property PetEdgeDockPalette palette: PetEdgeDockPalette {}

    implicitWidth: 11
    implicitHeight: 184.5 * characterScale

    component Wood: Rectangle {
        radius: 2.5
        border.color: VantelleConversationTheme.withOpacity(door.palette.woodDark, door.palette.woodDark.a * 0.72)
        border.width: 0.8
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: door.palette.woodLight }
            GradientStop { position: 0.5; color: door.palette.woodMid }
            GradientStop { position: 1; color: door.palette.woodDark }
        }
    }

    Rectangle { // opening
        width: parent.width - 8
        height: parent.height - 6
        anchors.verticalCenter: parent.verticalCenter
        x: door.isLeft ? 0 : parent.width - width
        radius: 3
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: VantelleConversationTheme.withOpacity(door.palette.opening, door.palette.opening.a * (door.isLeft ? 0.96 : 0.72))
            }
            GradientStop {
                position: 1
                color: VantelleConversationTheme.withOpacity(door.palette.opening, door.palette.opening.a * (door.isLeft ? 0.72 : 0.96))
            }
        }
    }
    Wood { // jamb
        width: 8; height: parent.height
        x: door.isLeft ? parent.width - width : 0
        Row {
            anchors.centerIn: parent
            spacing: 1.5
            Rectangle { width: 0.8; height: door.height - 18; radius: 0.4; color: VantelleConversationTheme.withOpacity(door.palette.woodLight, 0.26) }
            Rectangle { width: 0.8; height: door.height - 18; radius: 0.4; color: VantelleConversationTheme.withOpacity(door.palette.woodDark, 0.34) }
        }
    }
    Repeater {
        model: 2
        Wood { // beams
            required property int index
            width: door.width; height: 8
            y: index === 0 ? 0 : door.height - height
            Rectangle {
                anchors.centerIn: parent
                width: parent.width - 5; height: 0.8; radius: 0.4
                color: VantelleConversationTheme.withOpacity(door.palette.woodLight, 0.24)
            }
        }
    }
}
