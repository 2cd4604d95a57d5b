import QtQuick
import QtQuick.Templates as T
import Quorril.Ui
import Quorril.L10n
import Quorril.Meditation

// The right column: the theme search and list, a sign-in prompt while signed
// out, and the loading and failure states with a retry.
Rectangle {
    id: sidebar
    required property MeditationViewState viewState
    readonly property MeditationThemeSidebarState sidebarState: viewState.sidebar
    readonly property string language: viewState.language
    // What the list's header and rows read of the sidebar.
    readonly property real rowWidth: list.width
    readonly property bool hasRows: list.count > 0

    color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.warmSurface, 0.42)
    clip: true

    Column {
        id: top
        width: parent.width

        Text {
            width: parent.width - 40
            x: 20
            height: 54
            verticalAlignment: Text.AlignVCenter
            text: Texts.text("meditationThemesTitle", sidebar.language)
            textFormat: Text.PlainText
            color: VantelleConversationTheme.ink
            font.pixelSize: VantelleConversationTheme.title3Size; font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            elide: Text.ElideRight
        }
        Rectangle {
            width: parent.width
            height: 1
            color: VantelleConversationTheme.separator
        }
        Item {
            visible: sidebar.viewState.isAuthenticated
            width: parent.width
            height: visible ? 52 : 0

            TextField {
                id: search
                variant: TextField.Search
                x: 14; y: 10
                width: parent.width - 28
                symbol: "magnifyingglass"
                rightPadding: clear.visible ? 30 : 10
                text: sidebar.sidebarState.searchQuery
                onTextEdited: sidebar.sidebarState.searchQuery = text
                placeholderText: Texts.text("meditationThemesSearchPlaceholder", sidebar.language)
                Accessible.name: placeholderText

                Button {
                    id: clear
                    variant: Button.Muted
                    visible: sidebar.sidebarState.showsClearButton
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20; height: 20
                    symbol: "xmark.circle.fill"
                    symbolSize: 12
                    Accessible.name: Texts.text("meditationThemesClearSearch", sidebar.language)
                    onClicked: sidebar.sidebarState.clearSearch()
                }
            }
        }
    }

    Item {
        id: body
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        // Signed out.
        Column {
            visible: sidebar.sidebarState.showsSignInPrompt
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: VantelleConversationTheme.spacingL

            SymbolImage {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 22; height: 22
                name: "lock.fill"
                color: VantelleConversationTheme.bronze
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Texts.text("meditationThemesSignInPrompt", sidebar.language)
                textFormat: Text.PlainText
                color: VantelleConversationTheme.secondaryInk
                font.pixelSize: VantelleConversationTheme.bodySize; font.weight: Font.Medium
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            LinkText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.text("historySignInAction", sidebar.language)
                font.pixelSize: VantelleConversationTheme.bodySize; font.weight: Font.DemiBold
                font.underline: true
                onClicked: sidebar.viewState.requestSignIn()
            }
        }

        // Loading.
        Column {
            visible: sidebar.sidebarState.showsLoading
            anchors.centerIn: parent
            spacing: VantelleConversationTheme.spacingM
            Spinner {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 18; height: 18
                color: VantelleConversationTheme.secondaryInk
            }
            Text {
                text: Texts.text("meditationThemesLoading", sidebar.language)
                textFormat: Text.PlainText
                color: VantelleConversationTheme.secondaryInk
                font.pixelSize: VantelleConversationTheme.calloutSize
            }
        }

        // Failed to load.
        Column {
            visible: sidebar.sidebarState.showsFailure
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: VantelleConversationTheme.spacingL
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Texts.text("meditationThemesLoadFailed", sidebar.language)
                textFormat: Text.PlainText
                color: VantelleConversationTheme.secondaryInk
                font.pixelSize: VantelleConversationTheme.calloutSize
                wrapMode: Text.WordWrap
            }
            LinkText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.text("meditationThemesRetry", sidebar.language)
                font.pixelSize: VantelleConversationTheme.bodySize
                onClicked: sidebar.viewState.loadThemes()
            }
        }

        // The list.
        ListView {
            id: list
            visible: sidebar.sidebarState.showsList
            anchors.fill: parent
            anchors.margins: VantelleConversationTheme.spacingXL
            spacing: VantelleConversationTheme.spacingS
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: sidebar.sidebarState.themes
            T.ScrollBar.vertical: ScrollBar { policy: T.ScrollBar.AsNeeded }

            header: Column {
                id: header
                // Qt 6.4's checker does not let a component see the ids of its file.
                readonly property MeditationThemeSidebar owner: sidebar // qmllint disable unqualified
                width: owner.rowWidth
                spacing: VantelleConversationTheme.spacingS
                bottomPadding: owner.hasRows && owner.sidebarState.showsRandomRow ? 8 : 0

                MeditationThemeRow {
                    visible: header.owner.sidebarState.showsRandomRow
                    width: parent.width
                    text: Texts.text("meditationThemesNoSelection", header.owner.language)
                    checked: header.owner.sidebarState.isRandomSelected
                    enabled: header.owner.sidebarState.areThemeButtonsEnabled
                    onClicked: header.owner.sidebarState.selectTheme("")
                }
                Text {
                    visible: header.owner.sidebarState.listMessage !== ""
                    width: parent.width
                    topPadding: 22
                    horizontalAlignment: Text.AlignHCenter
                    text: header.owner.sidebarState.listMessage
                    textFormat: Text.PlainText
                    color: VantelleConversationTheme.secondaryInk
                    font.pixelSize: VantelleConversationTheme.calloutSize
                    wrapMode: Text.WordWrap
                }
            }
            delegate: MeditationThemeRow {
                id: theme
                // Qt 6.4's checker does not let a component see the ids of its file.
                readonly property MeditationThemeSidebar owner: sidebar // qmllint disable unqualified
                required property string guidanceID
                required property string title
                required property bool isSelected
                required durationLabel
                required helpText
                width: owner.rowWidth
                text: title
                checked: isSelected
                enabled: theme.owner.sidebarState.areThemeButtonsEnabled
                onClicked: theme.owner.sidebarState.selectTheme(theme.guidanceID)
            }
        }
    }
}
