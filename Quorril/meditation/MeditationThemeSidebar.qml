import QtQuick
import QtQuick.Controls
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

    function text(key) { return LanguageSetting.text(key, language) }

    color: VantelleTheme.withOpacity(VantelleTheme.warmSurface, 0.42)
    clip: true

    Column {
        id: top
        width: parent.width

        Text {
            width: parent.width - 40
            x: 20
            height: 54
            verticalAlignment: Text.AlignVCenter
            text: sidebar.text("meditationThemesTitle")
            textFormat: Text.PlainText
            color: VantelleTheme.ink
            font.pixelSize: 15; font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            elide: Text.ElideRight
        }
        Rectangle {
            width: parent.width
            height: 1
            color: VantelleTheme.separator
        }
        Item {
            visible: sidebar.viewState.isAuthenticated
            width: parent.width
            height: visible ? 52 : 0

            Rectangle {
                x: 14; y: 10
                width: parent.width - 28
                height: 32
                radius: 8
                color: VantelleTheme.withOpacity(VantelleTheme.white, 0.78)
                border.width: 0.8
                border.color: VantelleTheme.withOpacity(VantelleTheme.bronze, 0.12)

                SymbolImage {
                    id: magnifier
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12; height: 12
                    name: "magnifyingglass"
                    color: VantelleTheme.secondaryInk
                }
                TextInput {
                    id: search
                    anchors.left: magnifier.right
                    anchors.leftMargin: 8
                    anchors.right: clear.visible ? clear.left : parent.right
                    anchors.rightMargin: clear.visible ? 8 : 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: sidebar.sidebarState.searchQuery
                    onTextEdited: sidebar.sidebarState.searchQuery = text
                    color: VantelleTheme.textInputForeground
                    selectionColor: VantelleTheme.textInputTint
                    selectedTextColor: VantelleTheme.white
                    font.pixelSize: 13
                    clip: true
                    selectByMouse: true
                    Accessible.name: sidebar.text("meditationThemesSearchPlaceholder")

                    Text {
                        visible: search.text === ""
                        anchors.verticalCenter: parent.verticalCenter
                        text: sidebar.text("meditationThemesSearchPlaceholder")
                        textFormat: Text.PlainText
                        color: VantelleTheme.withOpacity(VantelleTheme.secondaryInk, 0.6)
                        font.pixelSize: 13
                    }
                }
                SymbolImage {
                    id: clear
                    visible: sidebar.sidebarState.showsClearButton
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12; height: 12
                    name: "xmark.circle.fill"
                    color: VantelleTheme.withOpacity(VantelleTheme.secondaryInk, 0.7)
                    Accessible.role: Accessible.Button
                    Accessible.name: sidebar.text("meditationThemesClearSearch")
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -4
                        cursorShape: Qt.PointingHandCursor
                        onClicked: sidebar.sidebarState.clearSearch()
                    }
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
            spacing: 12

            SymbolImage {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 22; height: 22
                name: "lock.fill"
                color: VantelleTheme.bronze
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: sidebar.text("meditationThemesSignInPrompt")
                textFormat: Text.PlainText
                color: VantelleTheme.secondaryInk
                font.pixelSize: 13; font.weight: Font.Medium
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: sidebar.text("historySignInAction")
                textFormat: Text.PlainText
                color: VantelleTheme.bronze
                font.pixelSize: 13; font.weight: Font.DemiBold
                font.underline: true
                Accessible.role: Accessible.Link
                Accessible.name: text
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    cursorShape: Qt.PointingHandCursor
                    onClicked: sidebar.viewState.requestSignIn()
                }
            }
        }

        // Loading.
        Column {
            visible: sidebar.sidebarState.showsLoading
            anchors.centerIn: parent
            spacing: 10
            Spinner {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 18; height: 18
                color: VantelleTheme.secondaryInk
            }
            Text {
                text: sidebar.text("meditationThemesLoading")
                textFormat: Text.PlainText
                color: VantelleTheme.secondaryInk
                font.pixelSize: 12
            }
        }

        // Failed to load.
        Column {
            visible: sidebar.sidebarState.showsFailure
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 12
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: sidebar.text("meditationThemesLoadFailed")
                textFormat: Text.PlainText
                color: VantelleTheme.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: sidebar.text("meditationThemesRetry")
                textFormat: Text.PlainText
                color: VantelleTheme.bronze
                font.pixelSize: 13; font.weight: Font.Medium
                Accessible.role: Accessible.Button
                Accessible.name: text
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: sidebar.viewState.loadThemes()
                }
            }
        }

        // The list.
        ListView {
            id: list
            visible: sidebar.sidebarState.showsList
            anchors.fill: parent
            anchors.margins: 14
            spacing: 8
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: sidebar.sidebarState.themes
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            header: Column {
                width: list.width
                spacing: 8
                bottomPadding: list.count > 0 && sidebar.sidebarState.showsRandomRow ? 8 : 0

                MeditationThemeRow {
                    visible: sidebar.sidebarState.showsRandomRow
                    width: parent.width
                    title: sidebar.text("meditationThemesNoSelection")
                    isSelected: sidebar.sidebarState.isRandomSelected
                    enabled: sidebar.sidebarState.areThemeButtonsEnabled
                    onChosen: sidebar.sidebarState.selectTheme("")
                }
                Text {
                    visible: sidebar.sidebarState.listMessage !== ""
                    width: parent.width
                    topPadding: 22
                    horizontalAlignment: Text.AlignHCenter
                    text: sidebar.sidebarState.listMessage
                    textFormat: Text.PlainText
                    color: VantelleTheme.secondaryInk
                    font.pixelSize: 12
                    wrapMode: Text.WordWrap
                }
            }
            delegate: MeditationThemeRow {
                width: list.width
                title: model.title
                durationLabel: model.durationLabel
                helpText: model.helpText
                isSelected: model.isSelected
                enabled: sidebar.sidebarState.areThemeButtonsEnabled
                onChosen: sidebar.sidebarState.selectTheme(model.guidanceID)
            }
        }
    }
}
