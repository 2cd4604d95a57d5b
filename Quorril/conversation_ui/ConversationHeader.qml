import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.ConversationUi

// The character's glyph, title and subtitle, and the guidance button.
Rectangle {
    id: header
    required property FullConversationViewModel viewModel
    signal guidanceRequested()
    readonly property bool hasGuidance: Object.keys(viewModel.guidance).length > 0

    implicitHeight: 66
    color: VantelleConversationTheme.white
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: VantelleConversationTheme.separator }

    Row {
        id: lead
        anchors.left: parent.left; anchors.leftMargin: VantelleConversationTheme.spacingXXL
        anchors.verticalCenter: parent.verticalCenter
        spacing: VantelleConversationTheme.spacingM
        Rectangle {
            width: 38; height: 38; radius: width / 2
            color: VantelleConversationTheme.bronze
            anchors.verticalCenter: parent.verticalCenter
            Text {
                anchors.centerIn: parent
                text: header.viewModel.characterGlyph; textFormat: Text.PlainText
                font.family: "serif"; font.pixelSize: Math.round(header.viewModel.headerGlyphFontSize)
                font.weight: Font.DemiBold; color: VantelleConversationTheme.white
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            width: header.width - 18 - 38 - 10 - 18 - (header.hasGuidance ? 40 : 0)
            Text {
                width: parent.width
                text: header.viewModel.title; textFormat: Text.PlainText
                font.pixelSize: VantelleConversationTheme.title2Size; font.weight: Font.DemiBold; color: VantelleConversationTheme.ink
                elide: Text.ElideRight; maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit; minimumPixelSize: 13
            }
            Text {
                width: parent.width
                text: header.viewModel.subtitle; textFormat: Text.PlainText
                font.pixelSize: VantelleConversationTheme.bodySize; color: VantelleConversationTheme.secondaryInk
                elide: Text.ElideRight; maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit; minimumPixelSize: 11
            }
        }
    }

    Button {
        id: guidanceButton
        variant: Button.RoundPlate
        visible: header.hasGuidance
        anchors.right: parent.right; anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 30; height: 30
        symbol: "questionmark"
        symbolSize: 14
        toolTip: Texts.text("conversationGuidanceHelp", header.viewModel.language)
        onClicked: header.guidanceRequested()
    }
}
