pragma ComponentBehavior: Bound
import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Reminders

// One reminder editor: the add card (schedule, date and time or weekdays,
// add button, message) above the saved reminders.
Item {
    id: root
    required property DailyAlmanacReminderViewModel editor
    readonly property var theme: VantelleConversationTheme

    implicitWidth: 440
    implicitHeight: content.implicitHeight + 44

    Column {
        id: content
        x: 22; y: 22
        width: root.width - 44
        spacing: VantelleConversationTheme.spacingXXL

        // The add card.
        Rectangle {
            id: card
            objectName: "addCard"
            width: parent.width
            height: cardColumn.implicitHeight + 32
            radius: VantelleConversationTheme.radiusXL
            color: root.theme.warmSurface
            border.width: 0.9
            border.color: root.editor.hasAddError ? root.theme.withOpacity(root.theme.systemOrange, 0.55) : root.theme.warmBorder

            Column {
                id: cardColumn
                x: 16; y: 16
                width: parent.width - 32
                spacing: VantelleConversationTheme.spacingXL

                // Schedule kind.
                Item {
                    width: parent.width
                    height: 28
                    Row {
                        spacing: VantelleConversationTheme.spacingXS
                        anchors.verticalCenter: parent.verticalCenter
                        SymbolImage {
                            name: "calendar.badge.clock"; color: root.theme.ink
                            width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: Texts.text("almanacReminderSchedule")
                            color: root.theme.ink
                            font.pixelSize: VantelleConversationTheme.bodySize; font.weight: Font.DemiBold
                            textFormat: Text.PlainText
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: VantelleConversationTheme.spacingS
                        Chip {
                            objectName: "onceChoice"
                            variant: Chip.Choice
                            text: Texts.text("almanacReminderOnce")
                            checked: root.editor.editorMode === "once"
                            onClicked: root.editor.chooseMode("once")
                        }
                        Chip {
                            objectName: "repeatChoice"
                            variant: Chip.Choice
                            text: Texts.text("almanacReminderRepeat")
                            checked: root.editor.editorMode === "repeatSchedule"
                            onClicked: root.editor.chooseMode("repeatSchedule")
                        }
                    }
                }

                // The fields of the mode, at a fixed height so the rows below stay put.
                Item {
                    width: parent.width
                    height: 135
                    Row {
                        visible: root.editor.editorMode === "once"
                        spacing: VantelleConversationTheme.spacingL
                        ReminderField {
                            id: dateField
                            objectName: "dateField"
                            label: Texts.text("almanacReminderDate")
                            value: root.editor.dateText
                            mask: "9999-99-99;_"
                            fieldWidth: 128
                            onSubmitted: (text) => root.editor.setDateText(text)
                        }
                        ReminderField {
                            id: timeField
                            objectName: "timeField"
                            label: Texts.text("almanacReminderTime")
                            value: root.editor.timeText
                            mask: "99:99;_"
                            fieldWidth: 84
                            onSubmitted: (text) => root.editor.setTimeText(text)
                        }
                    }
                    Column {
                        visible: root.editor.editorMode === "repeatSchedule"
                        width: parent.width
                        spacing: VantelleConversationTheme.spacingXL
                        Column {
                            width: parent.width
                            spacing: 9
                            Text {
                                text: Texts.text("almanacReminderRepeatOn")
                                color: root.theme.secondaryInk
                                font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.Medium
                            }
                            Grid {
                                id: weekdays
                                columns: 4
                                columnSpacing: 10
                                rowSpacing: 10
                                width: parent.width
                                readonly property real cellWidth: (width - 3 * columnSpacing) / 4
                                Repeater {
                                    model: 7
                                    delegate: CheckBox {
                                        required property int index
                                        width: weekdays.cellWidth
                                        text: Texts.text(["almanacReminderSunday", "almanacReminderMonday",
                                                           "almanacReminderTuesday", "almanacReminderWednesday",
                                                           "almanacReminderThursday", "almanacReminderFriday",
                                                           "almanacReminderSaturday"][index])
                                        checked: root.editor.weekdayChecks[index]
                                        onClicked: root.editor.toggleWeekday(index + 1)
                                    }
                                }
                            }
                        }
                        ReminderField {
                            id: repeatTimeField
                            objectName: "repeatTimeField"
                            label: Texts.text("almanacReminderTime")
                            value: root.editor.timeText
                            mask: "99:99;_"
                            fieldWidth: 84
                            onSubmitted: (text) => root.editor.setTimeText(text)
                        }
                    }
                }

                // The add button at the trailing edge.
                Item {
                    width: parent.width
                    height: 30
                    Button {
                        id: addButton
                        objectName: "addButton"
                        anchors.right: parent.right
                        width: Math.max(112, implicitWidth)
                        height: 30
                        leftPadding: 12
                        rightPadding: 12
                        spacing: 5
                        font.pixelSize: VantelleConversationTheme.calloutSize
                        text: Texts.text("almanacReminderAdd")
                        symbol: "plus"
                        symbolSize: 12
                        onClicked: {
                            // Typed text that is no date or time gives way
                            // first: the fields show what is added.
                            if (root.editor.editorMode === "once") {
                                dateField.commitText()
                                timeField.commitText()
                            } else {
                                repeatTimeField.commitText()
                            }
                            root.editor.addReminder()
                        }
                    }
                }

                // The hint, or the reason the last add was refused.
                Row {
                    width: parent.width
                    height: Math.max(26, message.implicitHeight)
                    spacing: 5
                    SymbolImage {
                        visible: root.editor.hasAddError
                        name: "exclamationmark.triangle.fill"
                        color: root.theme.systemOrange
                        width: 11; height: 11
                        y: 1
                    }
                    Text {
                        id: message
                        objectName: "messageLine"
                        width: parent.width - (root.editor.hasAddError ? 16 : 0)
                        text: root.editor.messageText
                        wrapMode: Text.WordWrap
                        color: root.editor.hasAddError ? root.theme.systemOrange : root.theme.secondaryInk
                        font.pixelSize: VantelleConversationTheme.footnoteSize
                        font.weight: root.editor.hasAddError ? Font.Medium : Font.Normal
                    }
                }
            }
        }

        ReminderList {
            width: parent.width
            editor: root.editor
        }
    }
}
