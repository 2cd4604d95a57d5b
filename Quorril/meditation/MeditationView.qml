import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Meditation

// The meditation panel's whole content, 880 x 600: the header over the
// meditation column (560), a separator and the theme sidebar (319).
// Everything it shows comes from `viewState`.
Item {
    id: root
    required property MeditationViewState viewState

    width: 880
    height: 600

    Binding {
        target: root.viewState
        property: "language"
        value: LanguageSetting.language
    }

    Rectangle {
        anchors.fill: parent
        color: VantelleConversationTheme.white
    }
    // A faint bronze warmth in the middle; painted once.
    MeditationBackdropItem {
        anchors.fill: parent
    }

    // The panel moves by its background, as well as by its title bar.
    WindowMoveArea {
        anchors.fill: parent
    }

    Column {
        anchors.fill: parent

        MeditationHeader {
            width: parent.width
            viewState: root.viewState
        }
        Row {
            width: parent.width
            height: parent.height - 78

            MeditationColumn {
                width: 560
                height: parent.height
                viewState: root.viewState
            }
            Rectangle {
                width: 1
                height: parent.height
                color: VantelleConversationTheme.separator
            }
            MeditationThemeSidebar {
                width: 319
                height: parent.height
                viewState: root.viewState
            }
        }
    }
}
