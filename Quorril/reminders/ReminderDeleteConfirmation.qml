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
        color: VantelleTheme.withOpacity("black", 0.18)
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
            spacing: 10
            Text {
                width: parent.width
                text: Texts.text("almanacReminderDeleteConfirmTitle")
                color: VantelleTheme.ink
                font.pixelSize: 14; font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
            }
            Text {
                width: parent.width
                text: Texts.text("almanacReminderDeleteConfirmMessage")
                color: VantelleTheme.secondaryInk
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                topPadding: 6
                Rectangle {
                    width: cancelText.implicitWidth + 28; height: 28; radius: 7
                    color: VantelleTheme.warmSurface
                    border.width: 0.8; border.color: VantelleTheme.warmBorder
                    Text { id: cancelText; anchors.centerIn: parent; text: Texts.text("almanacReminderDeleteCancel"); color: VantelleTheme.ink; font.pixelSize: 12 }
                    MouseArea { anchors.fill: parent; onClicked: confirmation.editor.cancelDeletion() }
                }
                Rectangle {
                    objectName: "confirmDeleteButton"
                    width: deleteText.implicitWidth + 28; height: 28; radius: 7
                    color: "#d93a30"
                    Text { id: deleteText; anchors.centerIn: parent; text: Texts.text("almanacReminderDeleteConfirmAction"); color: "white"; font.pixelSize: 12; font.weight: Font.DemiBold }
                    MouseArea { anchors.fill: parent; onClicked: confirmation.editor.confirmDeletePendingReminder() }
                }
            }
        }
    }
}
