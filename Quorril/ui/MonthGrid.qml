import QtQuick
import QtQuick.Templates as T

// The days of one month in six rows of seven; the view gives the delegate.
T.AbstractMonthGrid {
    id: grid

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    spacing: 6

    contentItem: Grid {
        rows: 6
        columns: 7
        rowSpacing: grid.spacing
        columnSpacing: grid.spacing
        Repeater {
            model: grid.source
            delegate: grid.delegate
        }
    }
}
