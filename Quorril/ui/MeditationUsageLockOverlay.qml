import QtQuick
import Quorril.Ui
import Quorril.L10n

// Laid over the conversation or the music view while a meditation holds the
// program: dims the host and swallows every click and scroll over it, with a
// card that says why. The host shows it while AppFeatureActivity's
// isMeditationUsageLocked is true and disables its own content meanwhile.
// Shared by the conversation and music windows, so it lives in the kit.
Item {
    id: overlay
    // The host's language, as its raw value ("english" or "chinese").
    property string language: Texts.language

    anchors.fill: parent
    z: 1000

    readonly property string title: Texts.text("meditationUsageLockedTitle", language)
    readonly property string message: Texts.text("meditationUsageLockedMessage", language)

    Accessible.role: Accessible.Dialog
    Accessible.name: title + ". " + message

    Rectangle {
        anchors.fill: parent
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.black, 0.3)
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.AllButtons
        cursorShape: Qt.ArrowCursor
        onWheel: wheel => wheel.accepted = true
    }

    CardShadow {
        x: card.x; y: card.y; width: card.width; height: card.height
        radius: card.radius
        blur: 18
        offsetY: 7
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.black, 0.38)
    }

    DiagonalGradientCard {
        id: card
        anchors.centerIn: parent
        width: Math.min(330, overlay.width)
        height: content.implicitHeight + 44
        radius: 18
        borderColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.white, 0.3)
        borderWidth: 1
        startColor: VantelleConversationTheme.lacquerTop
        endColor: VantelleConversationTheme.lacquerBottom

        Column {
            id: content
            anchors.centerIn: parent
            width: card.width - 52
            spacing: 13

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 48; height: 48; radius: 24
                color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.white, 0.14)
                Spinner {
                    anchors.centerIn: parent
                    width: 20; height: 20
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: overlay.title
                textFormat: Text.PlainText
                color: VantelleConversationTheme.white
                font.pixelSize: VantelleConversationTheme.title2Size; font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 13
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: overlay.message
                textFormat: Text.PlainText
                color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.white, 0.92)
                font.pixelSize: VantelleConversationTheme.bodySize; font.weight: Font.Medium
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
            }
        }
    }
}
