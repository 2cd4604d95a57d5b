import QtQuick
import Quorril.Ui
import Quorril.Music

// The whole music panel, 480 x 330: the header, then either the streamed
// area (orb, title, status, play and next) or the sutra section; covered by
// the meditation lock while a meditation holds it.
Item {
    id: root
    required property MusicPlayerViewModel viewModel

    width: 480
    height: 330

    // Background: plain white, or a faint warm diagonal wash for sutras.
    Rectangle {
        anchors.fill: parent
        color: VantelleConversationTheme.white
    }
    Item {
        anchors.fill: parent
        clip: true
        visible: root.viewModel.isSutraSelected
        Rectangle {
            // A diagonal gradient: a vertical one turned about the centre.
            anchors.centerIn: parent
            width: Math.hypot(parent.width, parent.height)
            height: width
            rotation: -Math.atan2(parent.width, parent.height) * 180 / Math.PI
            gradient: Gradient {
                GradientStop { position: 0; color: VantelleConversationTheme.headerSurface }
                GradientStop { position: 0.5; color: VantelleConversationTheme.white }
                GradientStop { position: 1; color: VantelleConversationTheme.faintBronze }
            }
        }
    }

    // The panel moves by its background.
    WindowMoveArea {
        anchors.fill: parent
    }

    Column {
        id: content
        anchors.fill: parent
        enabled: !root.viewModel.isLocked
        // What the lock covers stands still.
        FramePacing.hold: root.viewModel.isLocked

        Text {
            width: parent.width
            topPadding: 20
            bottomPadding: VantelleConversationTheme.spacingXL
            horizontalAlignment: Text.AlignHCenter
            text: root.viewModel.headerText
            font.pixelSize: VantelleConversationTheme.largeTitleSize
            font.weight: Font.DemiBold
            color: VantelleConversationTheme.ink
        }

        Loader {
            width: parent.width
            height: parent.height - y
            sourceComponent: root.viewModel.isSutraSelected ? sutraArea : streamedArea
        }
    }

    Component {
        id: streamedArea
        Item {
            id: area
            // Qt 6.4's checker does not let a component see the ids of its file.
            readonly property MusicPlayerViewModel viewModel: root.viewModel // qmllint disable unqualified
            Column {
                id: status
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 24
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -(controls.height + 22) / 2
                spacing: 9
                MusicPlaybackOrb {
                    anchors.horizontalCenter: parent.horizontalCenter
                    viewModel: area.viewModel
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: area.viewModel.trackTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: VantelleConversationTheme.title3Size
                    font.weight: Font.DemiBold
                    color: VantelleConversationTheme.ink
                }
                Text {
                    width: parent.width
                    height: 14
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: area.viewModel.statusText
                          + (area.viewModel.statusText.length > 0 && area.viewModel.progressText.length > 0
                             ? " \u00B7 " + area.viewModel.progressText : "")
                    elide: Text.ElideRight
                    font.pixelSize: VantelleConversationTheme.calloutSize
                    color: VantelleConversationTheme.secondaryInk
                }
            }
            Row {
                id: controls
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 22
                height: 48
                spacing: VantelleConversationTheme.spacingXXL
                Item { width: 38; height: 38; anchors.verticalCenter: parent.verticalCenter }
                Button {
                    variant: Button.Round
                    symbolSize: 16
                    objectName: "playButton"
                    anchors.verticalCenter: parent.verticalCenter
                    toolTip: area.viewModel.playTitle
                    symbol: area.viewModel.playSymbol
                    width: 48; height: 48
                    highlighted: true
                    enabled: !area.viewModel.isLoading
                    onClicked: area.viewModel.togglePlayback()
                }
                Button {
                    variant: Button.Round
                    objectName: "nextButton"
                    anchors.verticalCenter: parent.verticalCenter
                    toolTip: area.viewModel.nextTitle
                    symbol: "forward.end.fill"
                    width: 38; height: 38
                    enabled: !area.viewModel.isNavigationDisabled
                    onClicked: area.viewModel.next()
                }
            }
        }
    }
    Component {
        id: sutraArea
        Item {
            id: area
            // Qt 6.4's checker does not let a component see the ids of its file.
            readonly property MusicPlayerViewModel viewModel: root.viewModel // qmllint disable unqualified
            MusicSutraSection {
                anchors.centerIn: parent
                width: parent.width
                viewModel: area.viewModel
            }
        }
    }

    // While a meditation holds the lock it covers everything and takes every click.
    Loader {
        objectName: "lockOverlay"
        anchors.fill: parent
        active: root.viewModel.isLocked
        visible: active
        sourceComponent: MeditationUsageLockOverlay {
            // Qt 6.4's checker does not let a component see the ids of its file.
            language: root.viewModel.language // qmllint disable unqualified
        }
    }
}
