pragma ComponentBehavior: Bound
import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Reminders

// One saved reminder: its schedule badge, time and days, and the buttons to
// show its latest content again and to delete it.
Rectangle {
    id: row
    required property DailyAlmanacReminderViewModel editor
    required property string reminderId
    required property bool isOnce
    required property string timeText
    required property string scheduleText
    required property bool hasSavedContent
    // The time stands out from the list, between the scale's steps.
    readonly property int timePixelSize: 17

    height: 50
    radius: 13
    color: VantelleConversationTheme.white
    border.width: 0.8
    border.color: VantelleConversationTheme.warmBorder

    Row {
        x: 13
        width: parent.width - 26
        height: parent.height
        spacing: VantelleConversationTheme.spacingL
        Rectangle {
            width: 30; height: 30; radius: width / 2
            anchors.verticalCenter: parent.verticalCenter
            color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.bronze, 0.1)
            SymbolImage {
                anchors.centerIn: parent
                name: row.isOnce ? "calendar.badge.clock" : "repeat"
                color: VantelleConversationTheme.bronze
                width: 13; height: 13
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 30 - 60 - 3 * 12
            spacing: 2
            // The time with its digits in cells of one width, the widest
            // digit's, so that times line up down the list whatever the font.
            Row {
                id: time
                objectName: "reminderTime"
                readonly property string text: row.timeText
                readonly property real digitWidth: Math.max(...Array.from("0123456789", d => digits.advanceWidth(d)))
                FontMetrics {
                    id: digits
                    font.pixelSize: row.timePixelSize; font.weight: Font.DemiBold
                }
                Repeater {
                    model: Array.from(row.timeText)
                    Text {
                        required property string modelData
                        readonly property bool digit: modelData >= "0" && modelData <= "9"
                        width: digit ? time.digitWidth : implicitWidth
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        color: VantelleConversationTheme.ink
                        font: digits.font
                        textFormat: Text.PlainText
                    }
                }
            }
            Text {
                width: parent.width
                text: row.scheduleText
                color: VantelleConversationTheme.secondaryInk
                font.pixelSize: VantelleConversationTheme.footnoteSize
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            Button {
                objectName: "latestContentButton"
                variant: Button.Link
                width: 30; height: 30
                symbol: "text.bubble"
                symbolSize: 12
                enabled: row.hasSavedContent
                opacity: enabled ? 1 : 0.38
                toolTip: Texts.text("almanacReminderTestLatest")
                onClicked: row.editor.presentSavedReminder(row.reminderId)
            }
            Button {
                objectName: "deleteButton"
                variant: Button.Plain
                width: 30; height: 30
                symbol: "trash"
                symbolSize: 12
                destructive: true
                // Under the delete confirmation, which disables the window, the
                // pointer still rests on the button: its tooltip goes.
                toolTip: enabled ? Texts.text("almanacReminderDelete") : ""
                onClicked: row.editor.requestDeletion(row.reminderId)
            }
        }
    }
}
