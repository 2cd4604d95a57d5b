import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Conversation
import Quorril.ConversationUi

// One message: the reply on the left beside the character's glyph, the
// user's question on the right; a time line above a new time group, the
// speech card and the image card under the text, and on hover the time and
// a copy button.
Item {
    id: row
    required property FullConversationViewModel viewModel
    required property int index
    required property string messageID
    required property string role
    required property string text
    required property date createdAt
    required property bool isStreaming
    required property bool showsTimestamp
    required property bool hasAudio
    required property string audioState
    required property real audioDuration
    required property bool audioIsPlayable
    required property bool isTextExpanded
    required property bool hasImage
    required property string imageKind
    required property string imageState
    required property url imageURL
    required property int imageWidth
    required property int imageHeight
    property bool isLast: false
    signal lastContentChanged(bool animated)

    readonly property ConversationStore store: viewModel.store
    readonly property bool isUser: role === "user"
    readonly property bool isSpeechCurrent: store.speechMessageID === messageID
    readonly property bool isAudioPlaying: isSpeechCurrent && store.isSpeechPlaying
    readonly property bool isAudioPaused: isSpeechCurrent && store.isSpeechPaused
    readonly property real audioProgress: isSpeechCurrent ? store.speechProgress : 0
    readonly property real columnMaxWidth: Math.max(width - 36 - 30 - 8 - 36, 120)
    readonly property string timestamp: (viewModel.language, ConversationFormat.timestampText(createdAt, viewModel.language))
    property bool isHovering: false
    property bool didCopy: false

    // The list sets a row's roles while it makes the row, inside its own
    // layout: a row being made says nothing, since moving the list from there
    // makes it lay out again around a row half made (Qt 6.4 then reads freed
    // memory). New rows are followed by the list itself.
    property bool isMade: false
    Component.onCompleted: row.isMade = true
    onTextChanged: if (isLast && isMade) lastContentChanged(false)
    onImageStateChanged: if (isLast && isMade) lastContentChanged(true)
    // The last reply's text unfolding pushes its time and copy row below the view.
    onIsTextExpandedChanged: if (isLast && isMade) lastContentChanged(true)

    implicitHeight: content.implicitHeight

    Timer { id: hoverDismiss; interval: 180; onTriggered: row.isHovering = false }
    Timer { id: copyReset; interval: 1500; onTriggered: row.didCopy = false }
    function copyStarted() { copyReset.restart() }

    Column {
        id: content
        width: row.width
        spacing: VantelleConversationTheme.spacingXS

        Text {
            visible: row.showsTimestamp
            width: parent.width
            text: row.timestamp; textFormat: Text.PlainText
            font.pixelSize: VantelleConversationTheme.captionSize; font.weight: Font.Medium
            color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.secondaryInk, 0.78)
            horizontalAlignment: Text.AlignHCenter
        }

        Item {
            width: parent.width
            height: Math.max(30, bubbleColumn.implicitHeight)

            // Avatar.
            Rectangle {
                x: row.isUser ? parent.width - 18 - 30 : 18
                width: 30; height: 30; radius: 8
                color: row.isUser ? VantelleConversationTheme.bronzeHighlight : VantelleConversationTheme.warmSurface
                border.width: row.isUser ? 0.7 : 0.8
                border.color: row.isUser ? VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.28) : VantelleConversationTheme.warmBorder
                Text {
                    visible: !row.isUser
                    anchors.centerIn: parent
                    text: row.viewModel.characterGlyph; textFormat: Text.PlainText
                    font.family: "serif"; font.weight: Font.DemiBold
                    font.pixelSize: Math.round(row.viewModel.avatarGlyphFontSize); color: VantelleConversationTheme.bronze
                }
                SymbolImage {
                    visible: row.isUser
                    anchors.centerIn: parent; width: 13; height: 13
                    name: "person.fill"; color: VantelleConversationTheme.white
                }
            }

            Column {
                id: bubbleColumn
                x: row.isUser ? parent.width - 18 - 30 - 8 - width : 18 + 30 + 8
                width: Math.min(row.columnMaxWidth, Math.max(bubble.visible ? bubble.width : 0,
                                                             audioCard.visible ? audioCard.implicitWidth + 8 : 0,
                                                             textToggle.visible ? textToggle.implicitWidth : 0,
                                                             image.visible ? Math.min(640, row.columnMaxWidth) : 0,
                                                             actions.implicitWidth))
                spacing: VantelleConversationTheme.spacingXS

                HoverHandler {
                    onHoveredChanged: {
                        if (hovered) {
                            hoverDismiss.stop()
                            row.isHovering = true
                        } else {
                            hoverDismiss.restart()
                        }
                    }
                }

                // Bubble.
                Item {
                    id: bubble
                    readonly property bool fullWidth: row.hasAudio && row.isTextExpanded
                    readonly property real textMaxWidth: row.columnMaxWidth - 33
                    visible: !row.hasAudio || row.isTextExpanded
                    anchors.right: row.isUser ? parent.right : undefined
                    width: fullWidth ? row.columnMaxWidth : bubbleRow.implicitWidth + 33
                    height: bubbleRow.implicitHeight + 22

                    // The reply's bubble casts a faint shadow under its body (the tail is 8 wide).
                    CardShadow {
                        visible: !row.isUser
                        x: 8; width: parent.width - 8; height: parent.height
                        radius: Math.min(14, width / 2, height / 3)
                        blur: 3.5; offsetY: 1.5
                        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.1)
                    }
                    ConversationBubbleShape {
                        anchors.fill: parent
                        isUser: row.isUser
                        fillColor: row.isUser ? VantelleConversationTheme.bronze : VantelleConversationTheme.warmSurface
                        strokeColor: row.isUser ? "transparent" : VantelleConversationTheme.bubbleBorder
                        strokeWidth: row.isUser ? 0 : 0.9
                    }
                    Row {
                        id: bubbleRow
                        x: row.isUser ? 14 : 19
                        y: 11
                        spacing: 7
                        TextEdit {
                            id: messageText
                            visible: row.text.length > 0
                            // The implicit width is the unwrapped one: short
                            // messages get a bubble of their own size.
                            width: Math.min(implicitWidth + 1, bubble.textMaxWidth - (dots.visible ? dots.width + 7 : 0))
                            text: row.text; textFormat: TextEdit.PlainText
                            readOnly: true; selectByMouse: true; wrapMode: TextEdit.Wrap
                            font.pixelSize: VantelleConversationTheme.bodySize
                            color: row.isUser ? VantelleConversationTheme.white : VantelleConversationTheme.ink
                            selectionColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronzeHighlight, 0.5)
                        }
                        // The dots show only while a reply streams in: made for that row alone.
                        Loader {
                            id: dots
                            active: !row.isUser && row.isStreaming
                            visible: active
                            anchors.bottom: parent.bottom; anchors.bottomMargin: 5
                            width: 18; height: 10
                            sourceComponent: StreamingReplyIndicator {
                                // Qt 6.4's checker does not let a component see the ids of its file.
                                readonly property ConversationMessageView message: row // qmllint disable unqualified
                                accessibilityText: Texts.text("chatReceivingMore", message.viewModel.language)
                            }
                        }
                    }
                }

                // The speech card, its text toggle and the image card exist
                // only in the rows that have them: most rows have neither.
                Loader {
                    id: audioCard
                    active: row.hasAudio
                    visible: active
                    x: row.isUser ? parent.width - width - 8 : 8
                    width: Math.min(Math.max(implicitWidth, 250), row.columnMaxWidth - 8)
                    // Qt 6.4's checker does not let a component see the ids of its file.
                    sourceComponent: ConversationAudioCard { message: row } // qmllint disable unqualified
                }

                Loader {
                    id: textToggle
                    active: row.hasAudio
                    visible: active
                    anchors.right: row.isUser ? parent.right : undefined
                    sourceComponent: Button {
                        objectName: "conversation.textToggle"
                        // Qt 6.4's checker does not let a component see the ids of its file.
                        readonly property ConversationMessageView message: row // qmllint disable unqualified
                        variant: Button.Link
                        implicitHeight: 16
                        spacing: 4
                        symbolAfterText: true
                        text: Texts.text(message.isTextExpanded ? "voiceCollapseText" : "voiceExpandText", message.viewModel.language)
                        font.pixelSize: VantelleConversationTheme.captionSize; font.weight: Font.Medium
                        symbol: message.isTextExpanded ? "chevron.up" : "text.bubble"
                        symbolSize: 10
                        onClicked: message.store.toggleText(message.messageID)
                    }
                }

                Loader {
                    id: image
                    active: row.hasImage
                    visible: active
                    x: row.isUser ? parent.width - width - 8 : 8
                    width: Math.min(640, row.columnMaxWidth - 8)
                    sourceComponent: ConversationImageAttachmentView {
                        // Qt 6.4's checker does not let a component see the ids of its file.
                        readonly property ConversationMessageView message: row // qmllint disable unqualified
                        language: message.viewModel.language
                        kind: message.imageKind
                        imageState: message.imageState
                        url: message.imageURL
                        pixelWidth: message.imageWidth
                        pixelHeight: message.imageHeight
                    }
                }

                // Time and copy, shown while the pointer is over the message.
                Row {
                    id: actions
                    readonly property bool shown: row.isHovering || row.didCopy
                    // The hover time is the smallest text of the window, below the type scale.
                    readonly property int timePixelSize: 9
                    anchors.right: row.isUser ? parent.right : undefined
                    height: 20
                    spacing: 5
                    opacity: shown ? 1 : 0
                    enabled: shown
                    // Kept in the layout while hidden, but not read out.
                    Accessible.ignored: !shown
                    Behavior on opacity { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
                    Text {
                        Accessible.ignored: !actions.shown
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.timestamp; textFormat: Text.PlainText
                        font.pixelSize: actions.timePixelSize; font.weight: Font.Medium
                        color: VantelleConversationTheme.tertiaryInk
                    }
                    // Made the first time the actions show, and kept so that it fades with them.
                    Loader {
                        width: 24; height: 20
                        active: false
                        readonly property bool wanted: actions.shown
                        onWantedChanged: if (wanted) active = true
                        sourceComponent: Button {
                            id: copyButton
                            // Qt 6.4's checker does not let a component see the ids of its file.
                            readonly property ConversationMessageView message: row // qmllint disable unqualified
                            variant: Button.Faint
                            enabled: message.text.length > 0
                            Accessible.ignored: !message.isHovering && !message.didCopy
                            toolTip: Texts.text(message.didCopy ? "messageCopied" : "copyMessage", message.viewModel.language)
                            symbol: message.didCopy ? "checkmark" : "doc.on.doc"
                            symbolSize: 11
                            onClicked: {
                                copyButton.message.viewModel.copyText(copyButton.message.text)
                                copyButton.message.didCopy = true
                                copyButton.message.copyStarted()
                            }
                        }
                    }
                }
            }
        }
    }
}
