import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Pet

// The bubble of the current reminder delivery: the picture (or a fallback
// poster) with the text as a caption over its lower part, a close button and
// a tail towards the character.
Item {
    id: bubble
    required property PetViewModel pet
    required property Item root
    property bool shown: false
    readonly property bool hasImage: pet.reminder.hasImage

    width: 457.92
    height: 570.9 + 4 + 10
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 340; easing.type: Easing.OutQuad } }
    Behavior on y { NumberAnimation { duration: 340; easing.type: Easing.OutBack } }

    function report() {
        const state = pet.hitTestState
        if (!state || !shown)
            return
        state.reminderBubbleFrame = frame.mapToItem(root, 0, 0, frame.width, frame.height)
        state.reminderCloseButtonFrame = closeButton.mapToItem(root, 0, 0, closeButton.width, closeButton.height)
        state.reminderCaptionToggleFrame = toggle.mapToItem(root, 0, 0, toggle.width, toggle.height)
        state.reminderImageButtonFrame = hasImage ? picture.mapToItem(root, 0, 0, picture.width, picture.height) : Qt.rect(0, 0, 0, 0)
    }
    // Once for all the changes of one turn. Qt 6.4's checker takes
    // Qt.callLater for a property.
    function reportLater() { Qt.callLater(report) } // qmllint disable type
    onShownChanged: if (shown) bubble.reportLater()
    onYChanged: if (shown) bubble.reportLater()
    onXChanged: if (shown) bubble.reportLater()
    Connections {
        target: bubble.pet.reminder
        function onReminderChanged() { bubble.reportLater() }
        function onIsCaptionExpandedChanged() { bubble.reportLater() }
    }

    // Shadow, then the tail, then the bubble itself.
    CardShadow {
        x: frame.x; y: frame.y; width: frame.width; height: frame.height
        radius: 10
        blur: 3
        offsetY: 7
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.black, 0.06)
    }
    Canvas {
        width: 22; height: 12
        anchors.horizontalCenter: frame.horizontalCenter
        y: frame.y + frame.height - 2
        onPaint: {
            const ctx = getContext("2d")
            ctx.fillStyle = VantelleConversationTheme.warmSurface
            ctx.beginPath(); ctx.moveTo(0, 0); ctx.lineTo(width, 0); ctx.lineTo(width / 2, height); ctx.closePath()
            ctx.fill()
        }
    }
    Rectangle {
        id: frame
        y: 4
        width: 457.92; height: 570.9
        radius: 10
        gradient: Gradient {
            GradientStop { position: 0; color: VantelleConversationTheme.white }
            GradientStop { position: 1; color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.warmSurface, 0.96) }
        }
        border.color: VantelleConversationTheme.warmBorder
        border.width: 0.9

        PictureButton {
            id: picture
            visible: bubble.hasImage
            x: 3; y: 3
            width: 451.92; height: 564.9
            url: bubble.pet.reminder.imageURL
            loadingText: Texts.text("imageLoading", bubble.pet.language)
            failedText: Texts.text("imageLoadFailed", bubble.pet.language)
            onClicked: bubble.pet.reminder.openCurrentImage()
        }
        Item {
            x: picture.x; y: picture.y
            width: picture.width; height: picture.height
            clip: true

            // Fallback poster when the reminder has no picture.
            Rectangle {
                anchors.fill: parent
                visible: !bubble.hasImage
                radius: 10
                color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.14)
                border.color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.22)
                border.width: 0.8
                Column {
                    anchors.centerIn: parent
                    spacing: VantelleConversationTheme.spacingL
                    SymbolImage {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: bubble.pet.reminder.symbol
                        color: VantelleConversationTheme.bronze
                        width: 34; height: 34
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Texts.text("imageGenerationFailed", bubble.pet.language)
                        textFormat: Text.PlainText
                        font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium
                        color: VantelleConversationTheme.bronze
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }

            // Caption over the lower part of the picture.
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: caption.implicitHeight + 24
                color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.black, 0.5)
                Column {
                    id: caption
                    x: 14; y: 12
                    width: parent.width - 28
                    spacing: VantelleConversationTheme.spacingM
                    Text {
                        width: parent.width
                        text: bubble.pet.reminder.text
                        textFormat: Text.PlainText
                        font.pixelSize: VantelleConversationTheme.calloutSize; font.weight: Font.Medium
                        color: VantelleConversationTheme.white
                        lineHeight: 1.15
                        wrapMode: Text.Wrap
                        maximumLineCount: bubble.pet.reminder.isCaptionExpanded ? 1000 : 1
                        elide: Text.ElideRight
                        style: Text.Raised; styleColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.black, 0.48)
                    }
                    Item {
                        width: parent.width
                        height: toggle.height
                        Button {
                            id: toggle
                            variant: Button.Scrim
                            width: implicitWidth; height: implicitHeight
                            leftPadding: 9; rightPadding: 9; topPadding: 6; bottomPadding: 6
                            spacing: 4
                            font.pixelSize: VantelleConversationTheme.captionSize
                            symbolSize: 10
                            symbolAfterText: true
                            text: Texts.text(bubble.pet.reminder.isCaptionExpanded ? "reminderCaptionCollapse" : "reminderCaptionExpand", bubble.pet.language)
                            symbol: bubble.pet.reminder.isCaptionExpanded ? "chevron.down" : "chevron.up"
                            onClicked: bubble.pet.reminder.toggleCaption()
                        }
                        Rectangle {
                            visible: bubble.hasImage
                            anchors.right: parent.right
                            width: badgeRow.implicitWidth + 18; height: badgeRow.implicitHeight + 12
                            radius: height / 2
                            color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.black, 0.46)
                            border.color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.white, 0.28); border.width: 0.7
                            Row {
                                id: badgeRow
                                anchors.centerIn: parent
                                spacing: VantelleConversationTheme.spacingXXS
                                Text {
                                    text: Texts.text("imageOpenPreview", bubble.pet.language)
                                    font.pixelSize: VantelleConversationTheme.captionSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.white
                                }
                                SymbolImage {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "arrow.up.left.and.arrow.down.right"
                                    color: VantelleConversationTheme.white
                                    width: 10; height: 10
                                }
                            }
                        }
                    }
                }
            }
        }

        Button {
            id: closeButton
            variant: Button.RoundClose
            anchors.right: parent.right; anchors.top: parent.top
            anchors.margins: 6
            width: 26; height: 26
            symbol: "xmark"
            symbolSize: 9
            onClicked: bubble.pet.reminder.dismissCurrentDelivery()
            Accessible.name: Texts.text("almanacReminderClose", bubble.pet.language)
        }
    }
}
