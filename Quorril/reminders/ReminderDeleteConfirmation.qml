import QtQuick
import Quorril.Ui
import Quorril.L10n
import Quorril.Reminders

// Asks before a saved reminder is deleted; a press beside the box cancels.
ConfirmationDialog {
    id: confirmation
    required property DailyAlmanacReminderViewModel editor
    presented: editor.isDeleteConfirmationPresented
    title: Texts.text("almanacReminderDeleteConfirmTitle")
    message: Texts.text("almanacReminderDeleteConfirmMessage")
    cancelText: Texts.text("almanacReminderDeleteCancel")
    confirmText: Texts.text("almanacReminderDeleteConfirmAction")
    destructive: true
    onCancelled: editor.cancelDeletion()
    onConfirmed: editor.confirmDeletePendingReminder()
}
