import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Reminders

// Asks before a saved reminder is deleted; a click beside the box cancels.
Item {
    id: confirmation
    required property DailyAlmanacReminderViewModel editor
    visible: editor.isDeleteConfirmationPresented

    Rectangle {
        anchors.fill: parent
        color: VantelleTheme.withOpacity(VantelleTheme.black, 0.18)
        MouseArea { anchors.fill: parent; onClicked: confirmation.editor.cancelDeletion() }
    }
    Rectangle {
        objectName: "deleteConfirmation"
        anchors.centerIn: parent
        width: 300
        height: box.implicitHeight + 40
        radius: 14
        color: VantelleTheme.white
        border.width: 0.8
        border.color: VantelleTheme.warmBorder
        MouseArea { anchors.fill: parent }
        Column {
            id: box
            x: 20; y: 20
            width: parent.width - 40
            spacing: VantelleTheme.spacingM
            Text {
                width: parent.width
                text: Texts.text("almanacReminderDeleteConfirmTitle")
                color: VantelleTheme.ink
                font.pixelSize: VantelleTheme.headlineSize; font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
            }
            Text {
                width: parent.width
                text: Texts.text("almanacReminderDeleteConfirmMessage")
                color: VantelleTheme.secondaryInk
                font.pixelSize: VantelleTheme.calloutSize
                wrapMode: Text.WordWrap
            }
            Row {
                anchors.right: parent.right
                spacing: VantelleTheme.spacingS
                topPadding: VantelleTheme.spacingXS
                Button {
                    variant: Button.Secondary
                    height: 28
                    leftPadding: 14
                    rightPadding: 14
                    font.pixelSize: VantelleTheme.calloutSize
                    font.weight: Font.Normal
                    text: Texts.text("almanacReminderDeleteCancel")
                    onClicked: confirmation.editor.cancelDeletion()
                }
                Button {
                    objectName: "confirmDeleteButton"
                    height: 28
                    leftPadding: 14
                    rightPadding: 14
                    font.pixelSize: VantelleTheme.calloutSize
                    destructive: true
                    text: Texts.text("almanacReminderDeleteConfirmAction")
                    onClicked: confirmation.editor.confirmDeletePendingReminder()
                }
            }
        }
    }
}
