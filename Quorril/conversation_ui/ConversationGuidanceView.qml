import QtQuick
import QtQuick.Templates as T
import QtQuick.Window
import Quorril.Ui
import Quorril.L10n
import Quorril.ConversationUi

// How to have a conversation with the character: a modal sheet in its own
// window, 720 wide, so it is never cut off by a narrower conversation window.
Window {
    id: sheet
    required property FullConversationViewModel viewModel
    readonly property var guidance: viewModel.guidance
    // The guidance's own serif title, above the type scale.
    readonly property int titlePixelSize: 23
    signal dismissRequested()

    title: Texts.text("conversationGuidanceHelp", sheet.viewModel.language)
    modality: Qt.WindowModal
    flags: Qt.Dialog
    color: VantelleConversationTheme.warmSurface
    width: 720; height: 620
    minimumWidth: 720; maximumWidth: 720
    minimumHeight: 520

    onVisibleChanged: {
        if (!visible || !transientParent)
            return
        x = transientParent.x + (transientParent.width - width) / 2
        y = transientParent.y + Math.max(0, (transientParent.height - height) / 2)
        body.forceActiveFocus()
    }
    onActiveChanged: if (active) body.forceActiveFocus()

    FocusScope {
        id: body
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: sheet.dismissRequested()

        Rectangle {
            id: header
            width: parent.width; height: 58
            color: VantelleConversationTheme.white
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: VantelleConversationTheme.separator }
            Row {
                x: 18; anchors.verticalCenter: parent.verticalCenter
                spacing: VantelleConversationTheme.spacingL
                Rectangle {
                    width: 28; height: 28; radius: width / 2; color: VantelleConversationTheme.bronze
                    SymbolImage { anchors.centerIn: parent; width: 13; height: 13; name: "questionmark"; color: VantelleConversationTheme.white }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - 18 - 40 - 12 - closeButton.width - 18 - 12
                    text: Texts.text("conversationGuidanceHelp", sheet.viewModel.language); textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.headlineSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.ink
                    elide: Text.ElideRight; maximumLineCount: 1
                }
            }
            Button {
                id: closeButton
                objectName: "guidance.done"
                variant: Button.Plate
                anchors.right: parent.right; anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.text("conversationGuidanceClose", sheet.viewModel.language)
                font.pixelSize: VantelleConversationTheme.calloutSize
                leftPadding: 12; rightPadding: 12
                implicitHeight: 28
                onClicked: sheet.dismissRequested()
            }
        }

        ScrollView {
            id: scroller
            anchors.top: header.bottom; anchors.bottom: parent.bottom
            width: parent.width
            contentWidth: availableWidth
            T.ScrollBar.vertical.policy: T.ScrollBar.AsNeeded

            Column {
                x: 26; width: scroller.availableWidth - 52
                topPadding: 24; bottomPadding: 30
                spacing: 22

                Column {
                    width: parent.width
                    spacing: VantelleConversationTheme.spacingM
                    Text {
                        width: parent.width; wrapMode: Text.Wrap
                        text: sheet.guidance.title || ""; textFormat: Text.PlainText
                        font.family: "serif"; font.pixelSize: sheet.titlePixelSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.ink
                    }
                    Text {
                        width: parent.width; wrapMode: Text.Wrap; lineHeight: 1.3
                        text: sheet.guidance.intro || ""; textFormat: Text.PlainText
                        font.pixelSize: VantelleConversationTheme.headlineSize; color: VantelleConversationTheme.secondaryInk
                    }
                }

                Rectangle {
                    width: parent.width
                    height: principle.implicitHeight + 36
                    radius: VantelleConversationTheme.radiusL
                    color: VantelleConversationTheme.white
                    border.color: VantelleConversationTheme.warmBorder; border.width: 0.8
                    CardShadow {
                        anchors.fill: parent; z: -1
                        radius: parent.radius; blur: 5; offsetY: 2
                        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.055)
                    }
                    Column {
                        id: principle
                        x: 18; y: 18; width: parent.width - 36
                        spacing: VantelleConversationTheme.spacingL
                        Row {
                            spacing: 7
                            SymbolImage { width: 11; height: 11; anchors.verticalCenter: parent.verticalCenter; name: "quote.opening"; color: VantelleConversationTheme.bronze }
                            Text {
                                text: (sheet.guidance.principleTitle || "").toUpperCase(); textFormat: Text.PlainText
                                font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.bronze
                            }
                        }
                        Text {
                            width: parent.width; wrapMode: Text.Wrap; lineHeight: 1.3
                            text: sheet.guidance.principleBody || ""; textFormat: Text.PlainText
                            font.family: "serif"; font.pixelSize: VantelleConversationTheme.title3Size; font.weight: Font.Medium; color: VantelleConversationTheme.ink
                        }
                    }
                }

                Column {
                    width: parent.width
                    spacing: VantelleConversationTheme.spacingXL
                    Column {
                        width: parent.width
                        spacing: 5
                        Text {
                            text: (sheet.guidance.processTitle || "").toUpperCase(); textFormat: Text.PlainText
                            font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.bronze
                        }
                        Text {
                            width: parent.width; wrapMode: Text.Wrap
                            text: sheet.guidance.processSubtitle || ""; textFormat: Text.PlainText
                            font.family: "serif"; font.pixelSize: VantelleConversationTheme.titleSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.ink
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: steps.implicitHeight
                        radius: VantelleConversationTheme.radiusL
                        color: VantelleConversationTheme.white
                        border.color: VantelleConversationTheme.warmBorder; border.width: 0.8
                        Column {
                            id: steps
                            width: parent.width
                            Repeater {
                                model: sheet.guidance.steps || []
                                Column {
                                    id: step
                                    required property var modelData
                                    required property int index
                                    // Qt 6.4's checker does not let a component see the ids of its file.
                                    readonly property ConversationGuidanceView owner: sheet // qmllint disable unqualified
                                    width: parent.width
                                    Row {
                                        x: 16; width: parent.width - 32
                                        topPadding: 15; bottomPadding: 15
                                        spacing: VantelleConversationTheme.spacingXL
                                        Rectangle {
                                            width: 32; height: 32; radius: width / 2; color: VantelleConversationTheme.bronze
                                            Text {
                                                anchors.centerIn: parent
                                                text: step.modelData.number; textFormat: Text.PlainText
                                                font.pixelSize: VantelleConversationTheme.captionSize; font.weight: Font.Bold; color: VantelleConversationTheme.white
                                            }
                                        }
                                        Column {
                                            width: parent.width - 46
                                            spacing: 5
                                            Text {
                                                width: parent.width; wrapMode: Text.Wrap
                                                text: step.modelData.title; textFormat: Text.PlainText
                                                font.pixelSize: VantelleConversationTheme.headlineSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.ink
                                            }
                                            Text {
                                                width: parent.width; wrapMode: Text.Wrap; lineHeight: 1.25
                                                text: step.modelData.tip; textFormat: Text.PlainText
                                                font.pixelSize: VantelleConversationTheme.bodySize; color: VantelleConversationTheme.secondaryInk
                                            }
                                        }
                                    }
                                    Rectangle {
                                        visible: step.index < (step.owner.guidance.steps || []).length - 1
                                        x: 56; width: parent.width - 56; height: 1
                                        color: VantelleConversationTheme.separator
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
