import QtQuick
import QtCharts
import Tallowmere

// One horizontal bar per project name, largest on top: the bytes in use, then the reclaimable
// bytes stacked after them, in the decimal unit that fits the largest bar (up to a round maximum).
ChartView {
    id: chart
    required property OverviewModel figures
    // The bars, for tests: set 0 in use, set 1 reclaimable.
    readonly property alias barSeries: bars

    antialiasing: true
    backgroundColor: "transparent"
    plotAreaColor: "transparent"
    backgroundRoundness: 0
    legend.visible: false
    margins.left: 0
    margins.right: 4
    margins.top: 0
    margins.bottom: 0
    animationOptions: Theme.reduceMotion ? ChartView.NoAnimation : ChartView.SeriesAnimations
    Accessible.role: Accessible.Chart
    Accessible.name: "Projects by disk usage"

    HorizontalStackedBarSeries {
        id: bars
        objectName: "projectBars"
        barWidth: 0.6
        axisY: BarCategoryAxis {
            id: projectAxis
            categories: chart.figures.projectChartNames
            labelsFont: Theme.caption
            labelsColor: Theme.secondaryText
            // Eliding to the width Qt Charts sets aside for the labels left every project name
            // as "..."; the chart gives the names the room they need instead.
            truncateLabels: false
            gridVisible: false
            lineVisible: false
        }
        axisX: ValueAxis {
            min: 0
            max: chart.figures.projectAxisMaximum
            tickCount: chart.figures.projectAxisTickCount
            labelFormat: chart.figures.projectAxisLabelFormat
            titleText: chart.figures.projectAxisUnit
            titleFont: Theme.caption2
            titleBrush: Theme.secondaryText
            labelsFont: Theme.caption2
            labelsColor: Theme.secondaryText
            gridLineColor: Theme.faded(Theme.separator, 0.5)
            lineVisible: false
        }
        BarSet {
            objectName: "inUseBars"
            label: "In use"
            values: chart.figures.projectChartInUse
            color: Theme.faded(Theme.accent, 0.85)
            borderColor: "transparent"
            borderWidth: 0
        }
        BarSet {
            objectName: "reclaimableBars"
            label: "Reclaimable"
            values: chart.figures.projectChartReclaimable
            color: Theme.faded(Theme.green, 0.75)
            borderColor: "transparent"
            borderWidth: 0
        }
    }
}
