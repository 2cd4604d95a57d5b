import QtQuick
import QtQuick.Templates as T
import Quorril.Ui
import Quorril.L10n
import Quorril.Reminders

// The saved reminders of one editor: a title with the count, then the rows
// (scrolling past 170 high) or the empty state.
Column {
    id: list
    required property DailyAlmanacReminderViewModel editor
    spacing: VantelleConversationTheme.spacingM

    Item {
        width: parent.width
        height: savedTitle.implicitHeight
        Text {
            id: savedTitle
            text: Texts.text("almanacReminderSaved")
            color: VantelleConversationTheme.ink
            font.pixelSize: VantelleConversationTheme.bodySize; font.weight: Font.DemiBold
        }
        Text {
            objectName: "reminderCount"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: list.editor.count
            color: VantelleConversationTheme.secondaryInk
            font.pixelSize: VantelleConversationTheme.footnoteSize; font.weight: Font.DemiBold
        }
    }

    Rectangle {
        visible: list.editor.count === 0
        width: parent.width
        height: 100
        radius: VantelleConversationTheme.radiusL
        color: VantelleConversationTheme.withOpacity(VantelleConversationTheme.warmSurface, 0.55)
        Column {
            anchors.centerIn: parent
            spacing: 9
            SymbolImage {
                name: "bell.slash"; color: VantelleConversationTheme.secondaryInk
                width: 24; height: 24
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                objectName: "emptyText"
                text: Texts.text(list.editor.isFortune ? "fortuneReminderEmpty" : "almanacReminderEmpty")
                color: VantelleConversationTheme.secondaryInk
                font.pixelSize: VantelleConversationTheme.calloutSize
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
    }

    ListView {
        id: rows
        objectName: "reminderRows"
        visible: list.editor.count > 0
        width: parent.width
        height: Math.min(170, contentHeight)
        clip: true
        spacing: VantelleConversationTheme.spacingS
        boundsBehavior: Flickable.StopAtBounds
        model: list.editor.rows
        T.ScrollBar.vertical: ScrollBar { policy: T.ScrollBar.AlwaysOn; visible: rows.contentHeight > rows.height + 1 }
        delegate: ReminderRow {
            // Qt 6.4's checker does not let a delegate see the ids of its file.
            readonly property ReminderList owner: list // qmllint disable unqualified
            width: ListView.view.width - (ListView.view.contentHeight > ListView.view.height + 1 ? 10 : 0)
            editor: owner.editor
        }
    }
}
