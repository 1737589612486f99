import QtQuick
import QtQuick.Layouts
import Tallowmere

// Free space over the last seven days with the warning and critical thresholds across it, and
// the day's change in the header.
DashboardCard {
    id: card
    required property OverviewModel figures

    title: "Free space over time"
    subtitle: figures.trendSubtitle
    trailing: TrendChip {
        objectName: "trendCardChip"
        visible: card.figures.hasTrendDelta
        delta: card.figures.trendDelta
    }

    ChartPlaceholder {
        objectName: "trendPlaceholder"
        visible: !card.figures.showsTrendChart
        message: "Once Tallowmere has been running for a while, free space is plotted here."
        symbolName: "chart.xyaxis.line"
        Layout.fillWidth: true
    }
    Loader {
        objectName: "trendChartLoader"
        active: card.figures.showsTrendChart
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: 190
        // By file, so Qt Charts is read only once a chart is shown.
        Component.onCompleted: setSource("FreeSpaceChart.qml", { figures: card.figures })
    }
}
