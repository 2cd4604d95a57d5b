import QtQuick

// As many equal columns as fit: n columns of at least `minimumCellWidth`
// with `spacing` between them, widened to share the width.
Grid {
    id: grid
    property real minimumCellWidth: 116
    property alias model: repeater.model
    property alias delegate: repeater.delegate
    readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns

    columns: Math.max(1, Math.floor((width + columnSpacing) / (minimumCellWidth + columnSpacing)))
    columnSpacing: 8
    rowSpacing: 8

    Repeater { id: repeater }
}
