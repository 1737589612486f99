import QtQuick
import Tallowmere

// The four key figures, as many side by side as fit at 190 points or more each, all as wide.
Grid {
    id: grid
    required property OverviewModel figures

    readonly property real tileWidth: Math.max(0, (width - columnSpacing * (columns - 1)) / columns)

    columns: figures.keyFigureColumns(width)
    columnSpacing: 12
    rowSpacing: 12

    Repeater {
        model: grid.figures.keyFigures
        MetricTile {
            required property var modelData
            objectName: "keyFigure_" + modelData.title
            width: grid.tileWidth
            title: modelData.title
            value: modelData.value
            caption: modelData.caption
            symbolName: modelData.symbolName
        }
    }
}
