import QtQuick
import QtQuick.Controls
import QtCharts
import Tallowmere

// The week's free space as a filled line in gibibytes, with the warning rule (dashed 4-3, orange,
// labelled above) and the critical rule (dashed 2-3, red, labelled below), each only while its
// alert is on. A change in the number
// of points animates unless motion is reduced; anything else redraws at once. The time axis's
// ticks are drawn here: Qt Charts spaces a date axis's ticks evenly between its ends, so they fell
// between days (a day twice, or one left out); these fall on whole days, or hours.
ChartView {
    id: chart
    required property OverviewModel figures
    property int shownCount: -1
    // The series, for tests.
    readonly property alias lineSeries: freeLine
    readonly property alias warningSeries: warningRule
    readonly property alias criticalSeries: criticalRule

    antialiasing: true
    backgroundColor: "transparent"
    plotAreaColor: "transparent"
    backgroundRoundness: 0
    legend.visible: false
    margins.left: 0
    margins.right: 4
    margins.top: 6
    margins.bottom: tickMetrics.height + 4
    animationOptions: ChartView.NoAnimation
    Accessible.role: Accessible.Chart
    Accessible.name: "Free space over time"
    Accessible.description: figures.trendAccessibilityValue

    FontMetrics {
        id: tickMetrics
        font: Theme.caption2
    }
    DateTimeAxis {
        id: timeAxis
        min: chart.figures.trendStart
        max: chart.figures.trendEnd
        labelsVisible: false
        gridVisible: false
        lineVisible: false
    }
    ValueAxis {
        id: freeAxis
        min: 0
        max: chart.figures.trendAxisMaximum
        tickCount: chart.figures.trendAxisTickCount
        labelFormat: chart.figures.trendAxisLabelFormat
        titleText: "GiB free"
        titleFont: Theme.caption2
        titleBrush: Theme.secondaryText
        labelsFont: Theme.caption2
        labelsColor: Theme.secondaryText
        gridLineColor: Theme.faded(Theme.separator, 0.5)
        lineVisible: false
    }

    AreaSeries {
        id: freeArea
        objectName: "freeArea"
        name: "Free"
        axisX: timeAxis
        axisY: freeAxis
        upperSeries: LineSeries { id: areaTop }
    }
    LineSeries {
        id: freeLine
        objectName: "freeLine"
        name: "Free"
        axisX: timeAxis
        axisY: freeAxis
    }
    LineSeries {
        id: warningRule
        objectName: "warningRule"
        name: "Warning"
        visible: chart.figures.showsWarningRule
        axisX: timeAxis
        axisY: freeAxis
    }
    LineSeries {
        id: criticalRule
        objectName: "criticalRule"
        name: "Critical"
        visible: chart.figures.showsCriticalRule
        axisX: timeAxis
        axisY: freeAxis
    }

    // A rule's label at the plot's leading edge, above or below the rule.
    component RuleLabel: Label {
        textFormat: Text.PlainText
        required property var rule
        required property real level
        property bool above: true
        readonly property point at: {
            chart.plotArea
            chart.figures.trendPoints
            return chart.mapToPosition(Qt.point(timeAxis.min.getTime(), level), rule)
        }
        visible: rule.visible
        x: chart.plotArea.x + 2
        y: above ? at.y - height - 1 : at.y + 1
        font: Theme.caption2
        color: Theme.secondaryText
    }
    RuleLabel {
        objectName: "warningLabel"
        text: "Warning"
        rule: warningRule
        level: chart.figures.warningGib
    }
    RuleLabel {
        objectName: "criticalLabel"
        text: "Critical"
        rule: criticalRule
        level: chart.figures.criticalGib
        above: false
    }

    Repeater {
        objectName: "timeTicks"
        model: chart.figures.trendTimeTicks
        delegate: Item {
            id: tick
            required property var modelData
            required property int index
            readonly property real at: {
                chart.plotArea
                chart.figures.trendPoints
                return chart.mapToPosition(Qt.point(modelData.x, 0), freeLine).x
            }
            objectName: "timeTick_" + index

            Rectangle {
                objectName: "timeTickLine"
                x: tick.at
                y: chart.plotArea.y
                width: 1
                height: chart.plotArea.height
                color: Theme.faded(Theme.separator, 0.5)
            }
            Label {
                objectName: "timeTickLabel"
                textFormat: Text.PlainText
                text: tick.modelData.label
                x: Math.max(0, Math.min(chart.width - width, tick.at - width / 2))
                y: chart.plotArea.y + chart.plotArea.height + 2
                font: Theme.caption2
                color: Theme.secondaryText
            }
        }
    }

    function redraw() {
        const count = figures.trendPointCount
        animationOptions = (!Theme.reduceMotion && shownCount >= 0 && count !== shownCount)
            ? ChartView.SeriesAnimations : ChartView.NoAnimation
        shownCount = count
        ChartStyling.replacePoints(areaTop, figures.trendPoints)
        ChartStyling.replacePoints(freeLine, figures.trendPoints)
        const start = figures.trendStart.getTime()
        const end = figures.trendEnd.getTime()
        ChartStyling.replacePoints(warningRule, [Qt.point(start, figures.warningGib), Qt.point(end, figures.warningGib)])
        ChartStyling.replacePoints(criticalRule, [Qt.point(start, figures.criticalGib), Qt.point(end, figures.criticalGib)])
    }
    function style() {
        ChartStyling.setVerticalGradient(freeArea, Theme.accent, 0.35, 0.04)
        ChartStyling.setPen(freeLine, Theme.accent, 2, [])
        ChartStyling.setPen(warningRule, Theme.orange, 1, [4, 3])
        ChartStyling.setPen(criticalRule, Theme.red, 1, [2, 3])
    }

    Component.onCompleted: {
        style()
        redraw()
    }
    Connections {
        target: chart.figures
        function onTrendChanged() { chart.redraw() }
    }
    Connections {
        target: Theme
        function onColorsChanged() { chart.style() }
    }
}
