import QtQuick
import QtQuick.Templates as T
import QtQuick.Dialogs
import Quorril.Ui
import Quorril.L10n
import Quorril.ConversationUi

// The preview window's content: toolbar (title, zoom, save, full screen,
// close) over a scrollable, zoomable viewport.
Rectangle {
    id: root
    required property ConversationImagePreviewModel model
    signal closeRequested()

    color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.warmSurface, 0.58)
    focus: true
    Keys.onEscapePressed: root.model.replacementFileName !== "" ? root.model.cancelReplacement() : root.closeRequested()

    // The toolbar's symbol buttons: a faint bronze square, the symbol in ink.
    component ToolbarIconButton: Button {
        variant: Button.Toolbar
        implicitWidth: 28; implicitHeight: 28
        symbolSize: 14
    }

    Rectangle {
        id: toolbar
        width: parent.width; height: 54
        color: VantelleConversationTheme.white
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: VantelleConversationTheme.separator }
        Row {
            anchors.left: parent.left; anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: VantelleConversationTheme.spacingS
            SymbolImage { name: root.model.titleIcon; color: VantelleConversationTheme.bronze; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: root.model.title; textFormat: Text.PlainText
                font.pixelSize: VantelleConversationTheme.headlineSize; font.weight: Font.DemiBold; color: VantelleConversationTheme.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Row {
            anchors.right: parent.right; anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: VantelleConversationTheme.spacingS
            Row {
                spacing: VantelleConversationTheme.spacingXXS
                ToolbarIconButton {
                    symbol: "minus.magnifyingglass"; toolTip: Texts.text("imageZoomOut", root.model.language)
                    enabled: root.model.zoomScale > 0.5; onClicked: root.model.zoomOut()
                }
                Button {
                    id: zoomReset
                    objectName: "zoomReset"
                    variant: Button.Plain
                    implicitWidth: Math.max(44, implicitContentWidth + leftPadding + rightPadding); implicitHeight: 28
                    Accessible.name: Texts.text("imageZoomReset", root.model.language)
                    toolTip: Texts.text("imageZoomReset", root.model.language)
                    text: root.model.zoomPercentageLabel
                    font.pixelSize: VantelleConversationTheme.footnoteSize
                    onClicked: root.model.resetZoom()
                }
                ToolbarIconButton {
                    symbol: "plus.magnifyingglass"; toolTip: Texts.text("imageZoomIn", root.model.language)
                    enabled: root.model.zoomScale < 4.0; onClicked: root.model.zoomIn()
                }
            }
            Button {
                id: saveButton
                objectName: "saveButton"
                height: 28
                leftPadding: 12
                rightPadding: 12
                spacing: 6
                font.pixelSize: VantelleConversationTheme.calloutSize
                enabled: !root.model.isSaving
                symbol: root.model.saveButtonSymbol
                text: root.model.saveButtonTitle
                onClicked: {
                    saveDialog.currentFolder = root.model.suggestedSaveFolder()
                    saveDialog.selectedFile = root.model.suggestedSaveFile()
                    saveDialog.open()
                }
            }
            ToolbarIconButton {
                symbol: root.model.isFullScreen ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right"
                toolTip: Texts.text(root.model.isFullScreen ? "imageExitFullScreen" : "imageEnterFullScreen", root.model.language)
                onClicked: root.model.isFullScreen = !root.model.isFullScreen
            }
            ToolbarIconButton {
                variant: Button.RoundToolbar
                symbol: "xmark"; toolTip: Texts.text("imageClosePreview", root.model.language)
                onClicked: root.closeRequested()
            }
        }
    }

    // The non-native dialog draws inside its parent window: without one it
    // shows nothing at all.
    FileDialog {
        id: saveDialog
        objectName: "saveDialog"
        parentWindow: root.Window.window
        fileMode: FileDialog.SaveFile
        nameFilters: root.model.saveNameFilters()
        defaultSuffix: root.model.fileExtension()
        title: Texts.text("imageSavePanelTitle", root.model.language)
        acceptLabel: Texts.text("imageSave", root.model.language)
        onAccepted: root.model.saveImageTo(selectedFile)
    }

    Flickable {
        id: viewport
        anchors.top: toolbar.bottom; anchors.bottom: parent.bottom
        anchors.left: parent.left; anchors.right: parent.right
        anchors.margins: root.model.isFullScreen ? 0 : 12
        clip: true
        // Base box of width : height = 0.8 inside the viewport, scaled by the zoom.
        readonly property real availableW: Math.max(width - 8, 120)
        readonly property real availableH: Math.max(height - 8, 120)
        readonly property real baseH: availableH < availableW / 0.8 ? availableH : availableW / 0.8
        readonly property real baseW: baseH * 0.8
        contentWidth: Math.max(width, baseW * root.model.zoomScale)
        contentHeight: Math.max(height, baseH * root.model.zoomScale)
        T.ScrollBar.vertical: ScrollBar { policy: T.ScrollBar.AsNeeded }
        T.ScrollBar.horizontal: ScrollBar { policy: T.ScrollBar.AsNeeded }

        ConversationRemoteImageView {
            width: viewport.baseW * root.model.zoomScale
            height: viewport.baseH * root.model.zoomScale
            x: (viewport.contentWidth - width) / 2
            y: (viewport.contentHeight - height) / 2
            url: root.model.url
            loadingHeight: 240
            loadingText: Texts.text("imageLoading", root.model.language)
            failedText: Texts.text("imageLoadFailed", root.model.language)
        }

        PinchHandler {
            target: null
            onActiveScaleChanged: root.model.magnify(activeScale)
            onActiveChanged: if (!active) root.model.endMagnify()
        }
    }

    // Asks before the chosen file is replaced; a click beside the box keeps it.
    Item {
        anchors.fill: parent
        visible: root.model.replacementFileName !== ""
        z: 2
        Rectangle {
            anchors.fill: parent
            color: VantelleConversationTheme.scrim
            MouseArea { anchors.fill: parent; onClicked: root.model.cancelReplacement() }
        }
        Rectangle {
            objectName: "replaceConfirmation"
            anchors.centerIn: parent
            width: 340
            height: box.implicitHeight + 40
            radius: VantelleConversationTheme.radiusL
            color: VantelleConversationTheme.white
            border.width: 0.8
            border.color: VantelleConversationTheme.warmBorder
            MouseArea { anchors.fill: parent }
            Column {
                id: box
                x: 20; y: 20
                width: parent.width - 40
                spacing: VantelleConversationTheme.spacingM
                Text {
                    width: parent.width
                    text: Texts.text("imageReplaceConfirmTitle", root.model.language).arg(root.model.replacementFileName)
                    textFormat: Text.PlainText
                    color: VantelleConversationTheme.ink
                    font.pixelSize: VantelleConversationTheme.headlineSize; font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                Text {
                    width: parent.width
                    text: Texts.text("imageReplaceConfirmMessage", root.model.language)
                    textFormat: Text.PlainText
                    color: VantelleConversationTheme.secondaryInk
                    font.pixelSize: VantelleConversationTheme.calloutSize
                    wrapMode: Text.Wrap
                }
                Row {
                    anchors.right: parent.right
                    spacing: VantelleConversationTheme.spacingS
                    topPadding: VantelleConversationTheme.spacingXS
                    Button {
                        objectName: "keepFileButton"
                        variant: Button.Secondary
                        height: 28
                        font.pixelSize: VantelleConversationTheme.calloutSize; font.weight: Font.Normal
                        text: Texts.text("imageReplaceCancel", root.model.language)
                        onClicked: root.model.cancelReplacement()
                    }
                    Button {
                        objectName: "replaceFileButton"
                        height: 28
                        font.pixelSize: VantelleConversationTheme.calloutSize
                        text: Texts.text("imageReplaceConfirmAction", root.model.language)
                        onClicked: root.model.confirmReplacement()
                    }
                }
            }
        }
    }
}
