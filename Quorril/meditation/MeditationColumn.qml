import QtQuick
import Quorril.Ui
import Quorril.Meditation

// The left column: the breathing aura with the playback time, the theme, the
// status line with the buffering counter, and the two buttons.
Item {
    id: column
    required property MeditationViewState viewState

    Item {
        id: content
        anchors.top: parent.top
        anchors.bottom: controls.top
        width: parent.width

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(30, (content.height - height - 24 + 30) / 2)
            width: content.width - 72
            spacing: 24

            Column {
                id: aura
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: VantelleConversationTheme.spacingXL

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 160; height: 160

                    MeditationAuraItem {
                        id: disc
                        anchors.fill: parent
                        breathing: column.viewState.isPlaying && disc.FramePacing.running
                    }
                    ProgressArc {
                        anchors.centerIn: parent
                        width: 134; height: 134
                        lineWidth: 2
                        edgeColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.42)
                        highlightColor: VantelleConversationTheme.bronzeHighlight
                        progress: column.viewState.auraProgress
                        Behavior on progress { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
                    }
                    SymbolImage {
                        anchors.centerIn: parent
                        width: 28; height: 28
                        name: column.viewState.auraSystemImage
                        color: VantelleConversationTheme.bronze
                        scale: 0.96 + 0.08 * disc.breath
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: 16
                    opacity: column.viewState.isActive ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                    text: column.viewState.playbackTimeText
                    textFormat: Text.PlainText
                    color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.secondaryInk, 0.68)
                    font.family: "monospace"
                    font.pixelSize: VantelleConversationTheme.captionSize; font.weight: Font.Medium
                }
            }

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(500, parent.width)
                spacing: 7

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: column.viewState.topicLabel
                    textFormat: Text.PlainText
                    color: VantelleConversationTheme.mutedBronze
                    font.pixelSize: VantelleConversationTheme.calloutSize; font.weight: Font.DemiBold
                    font.letterSpacing: 1.3
                }
                Text {
                    id: topic
                    objectName: "meditationTopic"
                    readonly property bool single: column.viewState.prefersSingleLineTopic
                    width: parent.width
                    height: Math.max(58, implicitHeight)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: column.viewState.topicText
                    textFormat: Text.PlainText
                    color: VantelleConversationTheme.ink
                    // Latin punctuation keeps its own width in a Latin serif.
                    font.family: column.viewState.language === "chinese" ? "Noto Serif CJK SC" : "serif"
                    font.pixelSize: VantelleConversationTheme.titleSize; font.weight: Font.Medium
                    wrapMode: single ? Text.NoWrap : Text.Wrap
                    maximumLineCount: single ? 1 : 2
                    lineHeightMode: Text.FixedHeight
                    lineHeight: single ? 24 : 34
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: single ? 12 : 14
                    elide: Text.ElideRight

                    HoverHandler { id: topicHover }
                    ToolTip { objectName: "meditationTopicTip"; visible: topicHover.hovered; text: column.viewState.topicText }
                }
            }

            Column {
                visible: column.viewState.showsStatus
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(500, parent.width)
                height: Math.max(42, implicitHeight)
                spacing: VantelleConversationTheme.spacingXS

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: column.viewState.statusText
                    textFormat: Text.PlainText
                    color: column.viewState.isFailed ? VantelleConversationTheme.errorTint : VantelleConversationTheme.secondaryInk
                    font.pixelSize: VantelleConversationTheme.bodySize
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    visible: column.viewState.isBuffering
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: column.viewState.bufferProgressText
                    textFormat: Text.PlainText
                    color: VantelleConversationTheme.bronze
                    font.family: "monospace"
                    font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.DemiBold
                }
            }
        }
    }

    Rectangle {
        id: controls
        anchors.bottom: parent.bottom
        width: parent.width
        height: 48 + 44
        color: VantelleConversationTheme.headerSurface

        Rectangle {
            width: parent.width
            height: 1
            color: VantelleConversationTheme.separator
        }
        Row {
            anchors.fill: parent
            anchors.margins: 22
            spacing: VantelleConversationTheme.spacingXL

            MeditationButtonStyle {
                isPrimary: true
                width: (parent.width - parent.spacing) / 2
                height: 48
                leftPadding: 12
                rightPadding: 12
                minimumPixelSize: 11
                text: column.viewState.primaryButtonTitle
                symbol: column.viewState.primarySystemImage
                busy: column.viewState.isBuffering
                enabled: column.viewState.isPrimaryEnabled
                onClicked: column.viewState.performPrimary()
            }
            MeditationButtonStyle {
                isPrimary: false
                width: (parent.width - parent.spacing) / 2
                height: 48
                leftPadding: 12
                rightPadding: 12
                minimumPixelSize: 11
                text: column.viewState.nextButtonTitle
                symbol: "forward.end.fill"
                enabled: column.viewState.isNextEnabled
                onClicked: column.viewState.performNext()
            }
        }
    }
}
