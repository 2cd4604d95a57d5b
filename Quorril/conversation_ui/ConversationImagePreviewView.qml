import QtQuick
import QtQuick.Controls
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

    function t(key) { return LanguageSetting.text(key, root.model.language) }

    color: VantelleTheme.withOpacity(VantelleTheme.warmSurface, 0.58)
    focus: true
    Keys.onEscapePressed: root.closeRequested()

    component ToolbarIconButton: AbstractButton {
        id: button
        property string symbol
        property string label
        implicitWidth: 28; implicitHeight: 28
        ToolTip { visible: button.hovered; text: button.label }
        Accessible.name: label
        background: Rectangle {
            radius: 7
            color: VantelleTheme.withOpacity(VantelleTheme.bronze, button.enabled ? 0.12 : 0.06)
        }
        contentItem: Item {
            SymbolImage {
                anchors.centerIn: parent
                width: 14; height: 14
                name: button.symbol
                color: button.enabled ? VantelleTheme.ink : VantelleTheme.secondaryInk
                opacity: button.enabled ? 1 : 0.45
            }
        }
    }

    Rectangle {
        id: toolbar
        width: parent.width; height: 54
        color: VantelleTheme.white
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: VantelleTheme.separator }
        Row {
            anchors.left: parent.left; anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SymbolImage { name: root.model.titleIcon; color: VantelleTheme.bronze; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: root.model.title; textFormat: Text.PlainText
                font.pixelSize: 14; font.weight: Font.DemiBold; color: VantelleTheme.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Row {
            anchors.right: parent.right; anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Row {
                spacing: 4
                ToolbarIconButton {
                    symbol: "minus.magnifyingglass"; label: root.t("imageZoomOut")
                    enabled: root.model.zoomScale > 0.5; onClicked: root.model.zoomOut()
                }
                AbstractButton {
                    id: zoomReset
                    objectName: "zoomReset"
                    implicitWidth: Math.max(44, percent.implicitWidth); implicitHeight: 28
                    Accessible.name: root.t("imageZoomReset")
                    ToolTip { visible: zoomReset.hovered; text: root.t("imageZoomReset") }
                    contentItem: Text {
                        id: percent
                        text: root.model.zoomPercentageLabel
                        font.pixelSize: 11; font.weight: Font.DemiBold
                        color: VantelleTheme.ink
                        horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: root.model.resetZoom()
                }
                ToolbarIconButton {
                    symbol: "plus.magnifyingglass"; label: root.t("imageZoomIn")
                    enabled: root.model.zoomScale < 4.0; onClicked: root.model.zoomIn()
                }
            }
            Button {
                id: saveButton
                objectName: "saveButton"
                enabled: !root.model.isSaving
                icon.source: Symbols.source(root.model.saveButtonSymbol)
                icon.color: "white"
                text: root.model.saveButtonTitle
                Accessible.name: text
                palette.button: VantelleTheme.bronze
                palette.buttonText: "white"
                onClicked: {
                    saveDialog.currentFolder = root.model.suggestedSaveFolder()
                    saveDialog.selectedFile = root.model.suggestedSaveFile()
                    saveDialog.open()
                }
            }
            ToolbarIconButton {
                symbol: root.model.isFullScreen ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right"
                label: root.t(root.model.isFullScreen ? "imageExitFullScreen" : "imageEnterFullScreen")
                onClicked: root.model.isFullScreen = !root.model.isFullScreen
            }
            ToolbarIconButton {
                symbol: "xmark"; label: root.t("imageClosePreview")
                background: Rectangle { radius: 14; color: VantelleTheme.withOpacity(VantelleTheme.bronze, 0.12) }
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
        title: root.t("imageSavePanelTitle")
        acceptLabel: root.t("imageSave")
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
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }

        ConversationRemoteImageView {
            width: viewport.baseW * root.model.zoomScale
            height: viewport.baseH * root.model.zoomScale
            x: (viewport.contentWidth - width) / 2
            y: (viewport.contentHeight - height) / 2
            url: root.model.url
            loadingHeight: 240
            loadingText: root.t("imageLoading")
            failedText: root.t("imageLoadFailed")
        }

        PinchHandler {
            target: null
            onActiveScaleChanged: root.model.magnify(activeScale)
            onActiveChanged: if (!active) root.model.endMagnify()
        }
    }
}
