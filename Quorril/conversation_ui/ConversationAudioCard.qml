import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.ConversationUi

// The speech card of a reply: play/pause, status, position slider, length.
Rectangle {
    id: card
    required property var message

    implicitWidth: 250
    implicitHeight: 54
    radius: VantelleConversationTheme.radiusL
    color: VantelleConversationTheme.warmSurface
    border.color: VantelleConversationTheme.bubbleBorder; border.width: 0.9

    Button {
        id: play
        x: 12; anchors.verticalCenter: parent.verticalCenter
        variant: Button.PlayDisc
        width: 30; height: 30
        enabled: card.message.audioIsPlayable
        Accessible.name: Texts.text(card.message.isAudioPlaying ? "voicePause" : "voicePlay", card.message.viewModel.language)
        symbol: card.message.isAudioPlaying ? "pause.fill" : "play.fill"
        symbolSize: 12
        onClicked: card.message.store.toggleAudio(card.message.messageID)
    }

    Column {
        anchors.left: play.right; anchors.leftMargin: VantelleConversationTheme.spacingM
        anchors.right: length.left; anchors.rightMargin: VantelleConversationTheme.spacingM
        anchors.verticalCenter: parent.verticalCenter
        spacing: VantelleConversationTheme.spacingXXS
        Text {
            width: parent.width
            text: Texts.text(ConversationFormat.audioStatusKey(card.message.isAudioPlaying, card.message.isAudioPaused,
                                                               card.message.audioState, card.message.audioIsPlayable), card.message.viewModel.language)
            textFormat: Text.PlainText
            font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium; color: VantelleConversationTheme.ink
            elide: Text.ElideRight
        }
        Slider {
            id: slider
            width: parent.width; height: 14
            padding: 0
            from: 0; to: Math.max(card.message.audioDuration, 0.01)
            value: Math.min(card.message.audioDuration, card.message.audioProgress)
            enabled: card.message.audioIsPlayable && card.message.audioDuration > 0
            Accessible.name: Texts.text("voiceProgress", card.message.viewModel.language)
            onMoved: card.message.store.seekAudio(card.message.messageID, value)
        }
    }

    Text {
        id: length
        anchors.right: parent.right; anchors.rightMargin: VantelleConversationTheme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        text: ConversationFormat.durationText(card.message.audioDuration); textFormat: Text.PlainText
        font.pixelSize: VantelleConversationTheme.captionSize; font.weight: Font.DemiBold;
        color: VantelleConversationTheme.secondaryInk
    }
}
