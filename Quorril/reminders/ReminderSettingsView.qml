import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Reminders

// The reminder window's content: the character's header, the two tabs and
// the editor of the selected tab.
Rectangle {
    id: root
    required property ReminderSettingsViewModel settings

    width: 480
    height: 700
    color: VantelleConversationTheme.white

    // Moving by the background.
    WindowMoveArea {
        anchors.fill: parent
    }

    Column {
        anchors.fill: parent
        // Under the delete confirmation the window stands still for the keyboard
        // and the pointer alike, and its buttons hover no more.
        enabled: !root.settings.editor.isDeleteConfirmationPresented

        Rectangle {
            id: header
            width: parent.width
            height: 82
            color: VantelleConversationTheme.headerSurface
            Row {
                x: 24
                width: parent.width - 48
                height: parent.height
                spacing: 13
                Monogram {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.settings.glyphText
                    chinese: root.settings.chinese
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 42 - 26 - 2 * 13
                    spacing: 3
                    Heading {
                        objectName: "headerTitle"
                        width: parent.width
                        text: root.settings.titleText
                    }
                    Text {
                        width: parent.width
                        text: Texts.text("reminderSettingsSubtitle")
                        color: VantelleConversationTheme.secondaryInk
                        font.pixelSize: VantelleConversationTheme.calloutSize
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                SymbolImage {
                    name: "bell.badge"
                    color: VantelleConversationTheme.bronzeHighlight
                    width: 24; height: 24
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Rectangle { width: parent.width; height: 1; anchors.bottom: parent.bottom; color: VantelleConversationTheme.separator }
        }

        Item {
            width: parent.width
            height: 16 + 34
            Rectangle {
                id: tabBar
                x: 22; y: 16
                width: parent.width - 44
                height: 34
                radius: 9
                color: VantelleConversationTheme.white
                border.width: 0.8
                border.color: VantelleConversationTheme.warmBorder
                Row {
                    x: 3; y: 3
                    spacing: 3
                    Button {
                        objectName: "dailyFortuneTab"
                        variant: Button.Tab
                        height: 28
                        font.pixelSize: VantelleConversationTheme.calloutSize
                        Accessible.role: Accessible.PageTab
                        width: (tabBar.width - 9) / 2
                        text: Texts.text("fortuneReminderTab")
                        checked: root.settings.selectedTab === "dailyFortune"
                        onClicked: root.settings.selectTab("dailyFortune")
                    }
                    Button {
                        objectName: "dailyAlmanacTab"
                        variant: Button.Tab
                        height: 28
                        font.pixelSize: VantelleConversationTheme.calloutSize
                        Accessible.role: Accessible.PageTab
                        width: (tabBar.width - 9) / 2
                        text: Texts.text("almanacReminderTab")
                        checked: root.settings.selectedTab === "dailyAlmanac"
                        onClicked: root.settings.selectTab("dailyAlmanac")
                    }
                }
            }
        }

        DailyAlmanacReminderView {
            width: parent.width
            height: parent.height - header.height - 50
            editor: root.settings.editor
        }
    }

    // Over the whole window, header and tabs included.
    ReminderDeleteConfirmation {
        objectName: "deleteConfirmation"
        editor: root.settings.editor
    }
}
