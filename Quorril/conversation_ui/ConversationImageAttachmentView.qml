import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.ConversationUi

// The card of a generated image: a placeholder while it is made, the image
// (opening the preview) when ready, a failure card otherwise. The card is
// 640 wide at most and scales its image to the width it is given.
Rectangle {
    id: card
    property string language
    property string kind
    property string imageState
    property url url
    property int pixelWidth
    property int pixelHeight

    readonly property bool almanac: kind === "zavuri_daily_almanac_image"
    readonly property string kindSymbol: almanac ? "calendar" : "sparkles"
    readonly property string title: Texts.text(almanac ? "imageDailyAlmanacTitle" : "imageDailyFortuneTitle", card.language)
    readonly property real imageWidth: width - 20
    // The height at the design's 620 wide, scaled to the width we have.
    readonly property real imageHeight: ConversationFormat.imageCardHeight(pixelWidth, pixelHeight) * imageWidth / 620
    readonly property bool hasURL: String(url) !== ""

    implicitWidth: 640
    implicitHeight: content.implicitHeight + 20
    height: implicitHeight
    radius: VantelleConversationTheme.radiusXL
    gradient: Gradient {
        GradientStop { position: 0; color: VantelleConversationTheme.white }
        GradientStop { position: 1; color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.warmSurface, 0.96) }
    }
    border.color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.28); border.width: 0.9
    CardShadow {
        anchors.fill: parent; z: -1
        radius: card.radius; blur: 5; offsetY: 2
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.08)
    }

    Column {
        id: content
        x: 10; y: 10
        width: card.imageWidth
        spacing: VantelleConversationTheme.spacingM

        Row {
            width: parent.width
            spacing: 9
            Rectangle {
                width: 30; height: 30; radius: width / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: VantelleConversationTheme.bronzeHighlight }
                    GradientStop { position: 1; color: VantelleConversationTheme.bronze }
                }
                SymbolImage { anchors.centerIn: parent; width: 14; height: 14; name: card.kindSymbol; color: VantelleConversationTheme.white }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 39 - (spinner.visible ? 25 : 0)
                spacing: 1
                Text {
                    width: parent.width; elide: Text.ElideRight
                    text: card.title; textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.calloutSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.ink
                }
                Text {
                    width: parent.width; elide: Text.ElideRight
                    text: Texts.text(card.imageState === "generating" ? "imageGenerating"
                                 : card.imageState === "ready" ? "imageOpenPreview" : "imageGenerationFailed", card.language)
                    textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.captionSize; font.weight: Font.Medium; color: VantelleConversationTheme.secondaryInk
                }
            }
            ActivityIndicator {
                id: spinner
                visible: card.imageState === "generating"
                width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter
            }
        }

        // Generating: a placeholder of the expected size.
        ConversationImagePlaceholder {
            objectName: "imagePlaceholder"
            visible: card.imageState === "generating"
            width: parent.width; height: card.imageHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: Texts.text("imageGenerating", card.language)
            Column {
                anchors.centerIn: parent
                width: parent.width - 40
                spacing: VantelleConversationTheme.spacingM
                SymbolImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 30; height: 30; name: "photo.badge.clock"; color: VantelleConversationTheme.bronze
                }
                Text {
                    width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                    text: Texts.text("imageGenerating", card.language); textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.calloutSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.ink
                }
                Text {
                    width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                    text: Texts.text("imageGeneratingHint", card.language); textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.footnoteSize; color: VantelleConversationTheme.secondaryInk
                }
            }
        }

        // Ready: the image, opening the preview.
        Button {
            id: openButton
            visible: card.imageState === "ready" && card.hasURL
            width: parent.width; height: card.imageHeight
            variant: Button.Picture
            text: Texts.text("imageOpenPreview", card.language)
            symbol: "arrow.up.left.and.arrow.down.right"
            symbolAfterText: true
            symbolSize: 10
            spacing: 5
            font.pixelSize: VantelleConversationTheme.captionSize
            toolTip: text
            picture: ConversationRemoteImageView {
                url: card.url
                loadingHeight: card.imageHeight
                loadingText: Texts.text("imageLoading", card.language)
                failedText: Texts.text("imageLoadFailed", card.language)
            }
            onClicked: ImagePreviewPresenter.presentGeneratedImage(card.url, card.kind, card.language)
        }

        // Failed, or ready without a usable address.
        Rectangle {
            visible: card.imageState === "failed" || (card.imageState === "ready" && !card.hasURL)
            width: parent.width; height: card.imageHeight
            radius: 11
            color: VantelleConversationTheme.imagePlaceholder
            border.color: VantelleConversationTheme.imagePlaceholderBorder; border.width: 0.8
            Accessible.role: Accessible.StaticText
            Accessible.name: card.title
            Column {
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 11
                SymbolImage {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 34; height: 34; name: card.kindSymbol; color: VantelleConversationTheme.bronze
                }
                Text {
                    width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                    text: card.title; textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.bodySize; font.weight: Font.DemiBold; color: VantelleConversationTheme.bronze
                }
                Text {
                    width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                    text: Texts.text(card.imageState === "failed" ? "imageGenerationFailed" : "imageLoadFailed", card.language)
                    textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium; color: VantelleConversationTheme.bronze
                }
                Text {
                    visible: card.imageState === "failed"
                    width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                    text: Texts.text("imageGenerationFailedHint", card.language); textFormat: Text.PlainText
                    font.pixelSize: VantelleConversationTheme.footnoteSize; color: VantelleConversationTheme.bronze
                }
            }
        }
    }
}
