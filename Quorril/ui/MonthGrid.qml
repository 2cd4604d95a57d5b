import QtQuick
import QtQuick.Templates as T

// The days of one month in six rows of seven, from the locale's first day of
// the week and always opening with a few days of the month before; the view
// gives the delegate, which requires the `year`, `month` (0 to 11) and `day`
// of its cell. Qt's AbstractMonthGrid is not used: it sets a context property
// on each of its delegates, which a bound component refuses with a warning.
T.Control {
    id: grid

    property int year: new Date().getFullYear()
    property int month: new Date().getMonth()
    property Component delegate
    readonly property ListModel days: ListModel {}
    readonly property real cellWidth: (availableWidth - 6 * spacing) / 7
    readonly property real cellHeight: (availableHeight - 5 * spacing) / 6

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    spacing: 6

    // Rows are rewritten in place, so a new month reuses the cells.
    function fill() {
        // Days are counted in UTC: a local midnight that a clock change skips
        // would fall back into the day before. Through setUTCFullYear, which
        // leaves years below 100 as they are.
        const at = (day) => {
            const date = new Date(0)
            date.setUTCFullYear(grid.year, grid.month, day)
            return date
        }
        // Qt counts Sunday as 0 or 7, JavaScript as 0.
        // A control's locale is a QLocale, a type Qt 6.4's checker does not know.
        const firstDay = grid.locale.firstDayOfWeek % 7 // qmllint disable type
        const before = (at(1).getUTCDay() - firstDay + 7) % 7 || 7
        for (let i = 0; i < 42; ++i) {
            const date = at(1 - before + i)
            const cell = { year: date.getUTCFullYear(), month: date.getUTCMonth(), day: date.getUTCDate() }
            if (i < days.count)
                days.set(i, cell)
            else
                days.append(cell)
        }
    }
    onYearChanged: fill()
    onMonthChanged: fill()
    onLocaleChanged: fill()
    Component.onCompleted: fill()

    contentItem: Grid {
        rows: 6
        columns: 7
        rowSpacing: grid.spacing
        columnSpacing: grid.spacing
        Repeater {
            model: grid.days
            delegate: grid.delegate
            onItemAdded: (index, item) => {
                item.width = Qt.binding(() => grid.cellWidth)
                item.height = Qt.binding(() => grid.cellHeight)
            }
        }
    }
}
