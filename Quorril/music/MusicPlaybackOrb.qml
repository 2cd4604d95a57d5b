import QtQuick
import Quorril.Ui
import Quorril.Music

// The playback orb: a faint disc, a ring, the progress arc from the top and,
// in the centre, the type's symbol or a spinner while loading. The progress
// is not published, so it is read again at most 24 times a second, and only
// while playing.
Item {
    id: orb
    required property MusicPlayerViewModel viewModel
    property bool sutra: false

    width: 70
    height: 70

    function refresh() { arc.progress = viewModel.playbackProgress() }
    Connections {
        target: orb.viewModel
        function onChanged() { orb.refresh() }
    }
    Component.onCompleted: refresh()
    Timer {
        interval: 42
        repeat: true
        running: orb.viewModel.isPlaying && orb.FramePacing.running
        onTriggered: orb.refresh()
    }

    Rectangle {
        visible: !orb.sutra
        anchors.centerIn: parent
        width: 58
        height: width
        radius: width / 2
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.08)
    }
    // The sutra disc fades from its top-left to its bottom-right.
    DiagonalGradientCard {
        visible: orb.sutra
        anchors.fill: parent
        radius: width / 2
        startColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.12)
        endColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.045)
    }
    Rectangle {
        anchors.centerIn: parent
        width: orb.sutra ? 70 : 68
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.12)
    }
    ProgressArc {
        id: arc
        anchors.centerIn: parent
        width: orb.sutra ? 70 : 68
        height: width
        lineWidth: orb.sutra ? 2.5 : 2
        edgeColor: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, orb.sutra ? 0.48 : 0.42)
        highlightColor: VantelleConversationTheme.bronzeHighlight
        Behavior on progress { NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
    }
    Spinner {
        anchors.centerIn: parent
        visible: orb.viewModel.isLoading
        color: VantelleConversationTheme.bronze
        width: 16
        height: 16
    }
    SymbolImage {
        anchors.centerIn: parent
        visible: !orb.viewModel.isLoading
        width: orb.sutra ? 20 : 21
        height: width
        name: orb.viewModel.symbolName
        color: VantelleConversationTheme.bronze
    }
}
