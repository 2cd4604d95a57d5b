import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Conversation
import Quorril.ConversationUi

// The composer: the skills shelf, the text or the voice panel, and the
// notice that replies are generated.
Rectangle {
    id: composer
    required property FullConversationViewModel viewModel
    readonly property ConversationStore store: viewModel.store
    property int lastHandledFocusRequestID: -1

    color: VantelleConversationTheme.white
    implicitHeight: column.implicitHeight
    Rectangle { width: parent.width; height: 1; color: VantelleConversationTheme.separator; z: 1 }

    // Focus requests: each new one is acted on once, on the next turn, and
    // only while the window is active.
    Connections {
        target: composer.viewModel
        function onInputFocusChanged() {
            const vm = composer.viewModel
            if (!vm.wantsInputFocus) {
                composer.lastHandledFocusRequestID = vm.inputFocusRequestID
                return
            }
            if (vm.inputFocusRequestID === composer.lastHandledFocusRequestID)
                return
            const request = vm.inputFocusRequestID
            composer.lastHandledFocusRequestID = request
            Qt.callLater(() => {
                if (composer.lastHandledFocusRequestID === request && editor.visible && composer.Window.active)
                    editor.forceActiveFocus()
            })
        }
    }

    // The composer's round buttons: a filled circle whose symbol dims while held.
    component CircleButton: Button {
        variant: Button.Disc
        width: 34; height: 34
        symbolSize: 12
    }

    Column {
        id: column
        width: parent.width

        ConversationChatSkillsShelf {
            width: parent.width
            viewModel: composer.viewModel
        }

        // Text panel.
        Item {
            visible: !composer.viewModel.isVoiceMode
            width: parent.width
            height: visible ? 76 + 41 : 0

            ScrollView {
                x: 7; width: parent.width - 14; height: 76
                TextArea {
                    id: editor
                    objectName: "conversation.editor"
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: VantelleConversationTheme.bodySize
                    leftPadding: VantelleConversationTheme.spacingXS; rightPadding: VantelleConversationTheme.spacingXS; topPadding: VantelleConversationTheme.spacingS; bottomPadding: VantelleConversationTheme.spacingS
                    selectByMouse: true
                    placeholderText: Texts.text("chatInputPlaceholder", composer.viewModel.language)
                    Accessible.name: placeholderText
                    Component.onCompleted: text = composer.store.draft
                    onTextChanged: if (text !== composer.store.draft) composer.store.draft = text
                    Keys.onPressed: event => {
                        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                            return
                        if (editor.preeditText.length > 0 || (event.modifiers & Qt.ShiftModifier))
                            return
                        event.accepted = true
                        composer.viewModel.send()
                    }
                    Connections {
                        target: composer.store
                        function onDraftChanged() {
                            if (editor.preeditText.length === 0 && editor.text !== composer.store.draft) {
                                editor.text = composer.store.draft
                                editor.cursorPosition = editor.length
                            }
                        }
                    }
                }
            }

            Item {
                y: 76; width: parent.width; height: 41
                Text {
                    x: 13; anchors.verticalCenter: actions.verticalCenter
                    width: parent.width - 13 - actions.width - 9 - 8
                    text: Texts.text("chatInputShortcutHint", composer.viewModel.language); textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.footnoteSize; color: VantelleConversationTheme.secondaryInk
                    elide: Text.ElideRight; fontSizeMode: Text.HorizontalFit; minimumPixelSize: 9
                }
                Row {
                    id: actions
                    anchors.right: parent.right; anchors.rightMargin: 9
                    y: 0
                    spacing: VantelleConversationTheme.spacingS
                    Button {
                        id: mic
                        objectName: "conversation.voice-input"
                        // Bronze while the pointer is on it, eased in and out.
                        variant: Button.HoverDisc
                        width: 34; height: 34
                        enabled: !composer.store.isInteractionLocked
                        symbol: "mic"
                        symbolSize: 16
                        toolTip: Texts.text("voiceInput", composer.viewModel.language)
                        onClicked: composer.viewModel.switchToVoiceInput()
                    }
                    CircleButton {
                        visible: !composer.store.isReplying
                        objectName: "conversation.send"
                        symbol: "arrow.up"
                        toolTip: Texts.text("send", composer.viewModel.language)
                        enabled: composer.viewModel.canSendText
                        onClicked: composer.viewModel.send()
                    }
                    CircleButton {
                        visible: composer.store.isReplying
                        objectName: "conversation.cancel-reply"
                        symbol: "stop.fill"; symbolSize: 11
                        toolTip: Texts.text("conversationCancelReply", composer.viewModel.language)
                        onClicked: composer.store.abortInFlightReply()
                    }
                }
            }
        }

        // Voice panel, made when the voice input is first chosen.
        Loader {
            active: composer.viewModel.isVoiceMode
            visible: active
            width: parent.width
            sourceComponent: Item {
                id: panel
                // Qt 6.4's checker does not let a component see the ids of its file.
                readonly property ConversationComposer owner: composer // qmllint disable unqualified
                height: 112

                Item {
                    x: 10; y: 10; width: parent.width - 20; height: 20
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - duration.width - 10
                        text: panel.owner.viewModel.voiceRecorderStatusText; textFormat: Text.PlainText
                        font.pixelSize: VantelleConversationTheme.bodySize; font.weight: Font.Medium
                        color: panel.owner.viewModel.voiceHasError ? VantelleConversationTheme.withOpacity(VantelleConversationTheme.systemRed, 0.82) : VantelleConversationTheme.ink
                        elide: Text.ElideRight
                    }
                    Text {
                        id: duration
                        anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                        text: panel.owner.viewModel.voiceDurationText; textFormat: Text.PlainText
                        font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium; color: VantelleConversationTheme.secondaryInk
                    }
                }
                Row {
                    x: 10; y: 44; width: parent.width - 20; height: 34
                    spacing: VantelleConversationTheme.spacingM
                    CircleButton {
                        variant: Button.SoftDisc
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28; height: 28
                        symbol: "keyboard"; symbolSize: 11
                        toolTip: Texts.text("textInput", panel.owner.viewModel.language)
                        onClicked: panel.owner.viewModel.backToText()
                    }
                    VoiceInputWaveform {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 28 - 30 - 34 - 30; height: 30
                        level: panel.owner.viewModel.voiceLevel
                        isRecording: panel.owner.viewModel.isRecording
                        Behavior on level { NumberAnimation { duration: 80; easing.type: Easing.OutCubic } }
                        activeColor: VantelleConversationTheme.ink
                        idleColor: VantelleConversationTheme.inactiveInk
                        Accessible.ignored: true
                    }
                    // Stop while recording, discard a finished recording, else start.
                    CircleButton {
                        objectName: "conversation.voice.record"
                        variant: Button.WarmDisc
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30; height: 30
                        readonly property bool recording: panel.owner.viewModel.voiceRecorderState === FullConversationViewModel.Recording
                        readonly property bool ready: panel.owner.viewModel.voiceRecorderState === FullConversationViewModel.Ready
                        symbol: recording ? "stop.fill" : ready ? "trash" : "mic.fill"
                        symbolSize: recording || ready ? 10 : 11
                        highlighted: !ready
                        toolTip: Texts.text(recording ? "voiceStopRecording" : ready ? "voiceCancelRecording" : "voiceStartRecording",
                                            panel.owner.viewModel.language)
                        enabled: recording || ready
                                 || (panel.owner.viewModel.voiceRecorderState !== FullConversationViewModel.RequestingPermission
                                     && !panel.owner.store.isInteractionLocked)
                        onClicked: recording ? panel.owner.viewModel.stopVoiceRecording() : panel.owner.viewModel.restartVoiceRecording()
                    }
                    CircleButton {
                        visible: !panel.owner.store.isReplying
                        anchors.verticalCenter: parent.verticalCenter
                        variant: Button.InkDisc
                        symbol: "arrow.up"
                        enabled: panel.owner.viewModel.canSendVoice
                        toolTip: Texts.text("voiceSendRecording", panel.owner.viewModel.language)
                        onClicked: panel.owner.viewModel.sendRecordedVoice()
                    }
                    CircleButton {
                        visible: panel.owner.store.isReplying
                        objectName: "conversation.voice.cancel-reply"
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "stop.fill"; symbolSize: 11
                        toolTip: Texts.text("conversationCancelReply", panel.owner.viewModel.language)
                        onClicked: panel.owner.store.abortInFlightReply()
                    }
                }
            }
        }

        Text {
            width: parent.width
            leftPadding: 16; rightPadding: 16; bottomPadding: 7
            text: Texts.text("aiContentDisclaimer", composer.viewModel.language); textFormat: Text.PlainText
            font.pixelSize: VantelleConversationTheme.captionSize; color: VantelleConversationTheme.tertiaryInk
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight; fontSizeMode: Text.HorizontalFit; minimumPixelSize: 8
        }
    }
}
