import QtQuick
import Quorril.Ui
import Quorril.Meditation

// The character's identity (for characters that show it) and the title and
// subtitle of its meditation, with a leaf at the far end.
Rectangle {
    id: header
    required property MeditationViewState viewState

    height: 78
    color: VantelleConversationTheme.headerSurface

    Row {
        anchors.fill: parent
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        spacing: VantelleConversationTheme.spacingXL

        Rectangle {
            visible: header.viewState.showsCharacterIdentity
            anchors.verticalCenter: parent.verticalCenter
            width: 42; height: 42; radius: width / 2
            color: VantelleConversationTheme.bronze
            Text {
                anchors.centerIn: parent
                text: header.viewState.glyphText
                textFormat: Text.PlainText
                color: VantelleConversationTheme.white
                font.family: "Noto Serif CJK SC"
                font.pixelSize: header.viewState.glyphFontSize
                font.weight: Font.DemiBold
            }
        }
        Column {
            id: titles
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - leaf.width - parent.spacing * (header.viewState.showsCharacterIdentity ? 2 : 1)
                   - (header.viewState.showsCharacterIdentity ? 42 : 0) - 12
            spacing: 2
            Heading {
                width: parent.width
                text: header.viewState.headerTitle
            }
            Text {
                width: parent.width
                text: header.viewState.subtitle
                textFormat: Text.PlainText
                color: VantelleConversationTheme.secondaryInk
                font.pixelSize: VantelleConversationTheme.calloutSize
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                elide: Text.ElideRight
            }
        }
    }
    SymbolImage {
        id: leaf
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        width: 20; height: 20
        name: "leaf.fill"
        color: VantelleConversationTheme.bronzeHighlight
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: VantelleConversationTheme.separator
    }
}
