import QtQuick

// As many equal columns as fit: n columns of at least `minimumCellWidth`
// with `spacing` between them, widened to share the width. The cells of a row
// take the height of its tallest, so a chip whose text wraps leaves no ragged row.
Grid {
    id: grid
    property real minimumCellWidth: 116
    property alias model: repeater.model
    property alias delegate: repeater.delegate
    readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns
    // The height of the cells in the row of the cell at `index`.
    function rowHeight(index) {
        const first = index - index % columns
        let tallest = 0
        for (let i = first; i < Math.min(first + columns, repeater.count); ++i) {
            const item = repeater.itemAt(i)
            if (item)
                tallest = Math.max(tallest, item.implicitHeight)
        }
        return tallest
    }

    columns: Math.max(1, Math.floor((width + columnSpacing) / (minimumCellWidth + columnSpacing)))
    columnSpacing: 8
    rowSpacing: 8

    Repeater { id: repeater }
}
