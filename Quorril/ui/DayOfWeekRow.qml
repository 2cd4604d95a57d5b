import QtQuick
import QtQuick.Templates as T
import Quorril.Ui

// The short names of the weekdays in the locale's order, above a MonthGrid.
T.AbstractDayOfWeekRow {
    id: row

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    spacing: 6
    topPadding: 6
    bottomPadding: 6
    font.pixelSize: VantelleConversationTheme.captionSize

    delegate: Text {
        required property string shortName
        text: shortName
        // Qt 6.4's checker does not let a delegate see the ids of its file.
        font: row.font // qmllint disable unqualified
        color: VantelleConversationTheme.secondaryInk
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    contentItem: Row {
        spacing: row.spacing
        Repeater {
            model: row.source
            delegate: row.delegate
        }
    }
}
