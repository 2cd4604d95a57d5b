import QtQuick
import Quorril.Ui
import Quorril.Pet

// A short message in a capsule above the character.
Item {
    id: toast
    required property PetViewModel pet
    property bool shown: false

    width: capsule.width
    height: capsule.height + 10
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: toast.shown ? 180 : 220; easing.type: Easing.OutQuad } }
    Behavior on y { NumberAnimation { duration: toast.shown ? 180 : 220; easing.type: Easing.OutQuad } }

    CardShadow {
        anchors.fill: capsule
        radius: height / 2
        blur: 8
        offsetY: 4
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.black, 0.16)
    }
    Rectangle {
        id: capsule
        y: 10
        width: Math.min(row.implicitWidth + 24, 360)
        height: row.implicitHeight + 18
        radius: height / 2
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.toastSurface, 0.96)
        border.color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.white, 0.22)
        border.width: 0.7
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 7
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: toast.pet.toast.systemImage
                color: VantelleConversationTheme.systemOrange
                width: 14; height: 14
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 300)
                text: toast.pet.toast.message
                textFormat: Text.PlainText
                font.pixelSize: VantelleConversationTheme.calloutSize; font.weight: Font.Medium
                color: VantelleConversationTheme.ink
                wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight
            }
        }
    }
}
