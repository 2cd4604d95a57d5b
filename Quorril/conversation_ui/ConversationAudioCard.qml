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
    radius: VantelleTheme.radiusL
    color: VantelleTheme.warmSurface
    border.color: VantelleTheme.bubbleBorder; border.width: 0.9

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
        anchors.left: play.right; anchors.leftMargin: VantelleTheme.spacingM
        anchors.right: length.left; anchors.rightMargin: VantelleTheme.spacingM
        anchors.verticalCenter: parent.verticalCenter
        spacing: VantelleTheme.spacingXXS
        Text {
            width: parent.width
            text: Texts.text(ConversationFormat.audioStatusKey(card.message.isAudioPlaying, card.message.isAudioPaused,
                                                               card.message.audioState, card.message.audioIsPlayable), card.message.viewModel.language)
            textFormat: Text.PlainText
            font.pixelSize: VantelleTheme.footnoteSize; font.weight: Font.Medium; color: VantelleTheme.ink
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
        anchors.right: parent.right; anchors.rightMargin: VantelleTheme.spacingL
        anchors.verticalCenter: parent.verticalCenter
        text: ConversationFormat.durationText(card.message.audioDuration); textFormat: Text.PlainText
        font.pixelSize: VantelleTheme.captionSize; font.weight: Font.DemiBold;
        color: VantelleTheme.secondaryInk
    }
}
