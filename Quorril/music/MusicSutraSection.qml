pragma ComponentBehavior: Bound
import QtQuick
import Quorril.Ui
import Quorril.Music

// Sutra recitation: the category rail, the now-playing card and the
// previous / play-pause / next controls.
Column {
    id: section
    required property MusicPlayerViewModel viewModel
    spacing: 7
    topPadding: 7
    bottomPadding: VantelleConversationTheme.spacingS

    // Category rail.
    Column {
        width: section.width
        height: 45
        spacing: 3
        Accessible.name: section.viewModel.chooseCategoryTitle

        Item {
            x: 24
            width: parent.width - 48
            height: 14
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: section.viewModel.chooseCategoryTitle
                font.pixelSize: VantelleConversationTheme.captionSize
                font.weight: Font.DemiBold
                color: VantelleConversationTheme.secondaryInk
            }
            Row {
                visible: section.viewModel.showsScrollHint
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: VantelleConversationTheme.spacingXXS
                Text {
                anchors.verticalCenter: parent.verticalCenter
                    text: section.viewModel.scrollForMoreTitle
                    font.pixelSize: VantelleConversationTheme.captionSize
                    font.weight: Font.Medium
                    color: VantelleConversationTheme.mutedBronze
                }
                SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                    width: 8; height: 8
                    name: "chevron.right"
                    color: VantelleConversationTheme.mutedBronze
                }
            }
        }
        Flickable {
            width: section.width
            height: 28
            contentWidth: chips.width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: chips
                spacing: 7
                leftPadding: 24
                rightPadding: 24
                height: 28
                Chip {
                anchors.verticalCenter: parent.verticalCenter
                    text: section.viewModel.allSutrasTitle
                    checked: section.viewModel.selectedSutraCategory.length === 0
                    enabled: !section.viewModel.isLoadingSutraCatalog
                    onClicked: section.viewModel.selectCategory("")
                }
                Repeater {
                    model: section.viewModel.sutraCategories
                    Chip {
                        required property string modelData
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        checked: section.viewModel.selectedSutraCategory === modelData
                        enabled: !section.viewModel.isLoadingSutraCatalog
                        onClicked: section.viewModel.selectCategory(modelData)
                    }
                }
                Item {
                    visible: section.viewModel.isLoadingSutraCatalog
                    width: 28; height: 26
                    anchors.verticalCenter: parent.verticalCenter
                    Spinner { anchors.centerIn: parent; color: VantelleConversationTheme.bronze }
                }
            }
        }
    }

    // Now-playing card.
    Item {
        x: 24
        width: section.width - 48
        height: 104
        CardShadow {
            anchors.fill: parent
            radius: VantelleConversationTheme.radiusXL
            blur: 8
            offsetY: 3
            color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.shadow, 0.08)
        }
        DiagonalGradientCard {
            anchors.fill: parent
            radius: VantelleConversationTheme.radiusXL
            borderWidth: 0.8
            borderColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.warmBorder, 0.82)
            startColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.white, 0.96)
            endColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.warmSurface, 0.92)
        }
        Row {
            anchors.fill: parent
            leftPadding: VantelleConversationTheme.spacingXL
            rightPadding: VantelleConversationTheme.spacingXL
            spacing: VantelleConversationTheme.spacingXL
            MusicPlaybackOrb {
                anchors.verticalCenter: parent.verticalCenter
                viewModel: section.viewModel
                sutra: true
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 28 - 70 - 14
                spacing: VantelleConversationTheme.spacingXS
                Text {
                    width: parent.width
                    text: section.viewModel.activeSutraCategory
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: VantelleConversationTheme.footnoteSize
                    font.weight: Font.DemiBold
                    color: VantelleConversationTheme.bronze
                }
                Text {
                    id: title
                    objectName: "sutraTitle"
                    // Qt elides wrapped text only at its end: a title longer than
                    // two lines is cut in its middle first, keeping its start and
                    // its end (often the part or chapter), and then broken anywhere.
                    readonly property bool fits: fullTitle.lineCount <= 2
                    width: parent.width
                    text: fits ? section.viewModel.trackTitle : middleCut.elidedText
                    textFormat: Text.PlainText
                    wrapMode: fits ? Text.Wrap : Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: VantelleConversationTheme.title3Size
                    font.weight: Font.DemiBold
                    color: VantelleConversationTheme.ink
                    Text {
                        id: fullTitle
                        visible: false
                        width: title.width
                        text: section.viewModel.trackTitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: title.font
                    }
                    TextMetrics {
                        id: middleCut
                        font: title.font
                        text: section.viewModel.trackTitle
                        elide: Text.ElideMiddle
                        // Two lines, less what breaking anywhere may leave at a line's end.
                        elideWidth: 2 * title.width - 2 * title.font.pixelSize
                    }
                }
                Item {
                    width: parent.width
                    height: 20
                    Rectangle {
                        id: pill
                        visible: section.viewModel.statusText.length > 0
                        height: 20
                        width: Math.min(pillText.implicitWidth + 14, parent.width - progress.implicitWidth - 10)
                        radius: VantelleConversationTheme.radiusM
                        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.09)
                        Text {
                            id: pillText
                            anchors.centerIn: parent
                            width: parent.width - 14
                            horizontalAlignment: Text.AlignHCenter
                            text: section.viewModel.statusText
                            elide: Text.ElideRight
                            font.pixelSize: VantelleConversationTheme.footnoteSize
                            font.weight: Font.Medium
                            color: VantelleConversationTheme.secondaryInk
                        }
                    }
                    Text {
                        id: progress
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: section.viewModel.progressText
                        font.pixelSize: VantelleConversationTheme.footnoteSize
                        font.weight: Font.Medium
                        color: VantelleConversationTheme.secondaryInk
                    }
                }
            }
        }
    }

    // Controls.
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        height: 48
        spacing: VantelleConversationTheme.spacingXXL
        Button {
            variant: Button.Round
            anchors.verticalCenter: parent.verticalCenter
            toolTip: section.viewModel.previousTitle
            symbol: "backward.end.fill"
            width: 38; height: 38
            enabled: !section.viewModel.isNavigationDisabled
            onClicked: section.viewModel.previous()
        }
        Button {
            variant: Button.Round
            symbolSize: 16
            objectName: "playButton"
            anchors.verticalCenter: parent.verticalCenter
            toolTip: section.viewModel.playTitle
            symbol: section.viewModel.playSymbol
            width: 48; height: 48
            highlighted: true
            enabled: !section.viewModel.isLoading
            onClicked: section.viewModel.togglePlayback()
        }
        Button {
            variant: Button.Round
            anchors.verticalCenter: parent.verticalCenter
            toolTip: section.viewModel.nextTitle
            symbol: "forward.end.fill"
            width: 38; height: 38
            enabled: !section.viewModel.isNavigationDisabled
            onClicked: section.viewModel.next()
        }
    }
}
