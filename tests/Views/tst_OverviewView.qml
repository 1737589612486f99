import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

Item {
    id: host
    width: 1000
    height: 2400

    Component {
        id: overviewComponent
        OverviewView { anchors.fill: parent }
    }

    Component {
        id: freeOverviewComponent
        OverviewView {}
    }

    SignalSpy {
        id: reviewSpy
        signalName: "reviewCleanup"
    }

    ViewTestCase {
        name: "OverviewView"

        readonly property real gib: 1073741824

        function init() {
            failOnWarnings()
            ViewFixture.reset()
        }
        function cleanup() {
            ViewFixture.reset()
        }

        function childrenNamed(parent, name) {
            const found = []
            for (let i = 0; i < parent.children.length; ++i) {
                if (parent.children[i].objectName === name)
                    found.push(parent.children[i])
            }
            return found
        }

        function makeView() {
            const view = createTemporaryObject(overviewComponent, host)
            waitForRendering(view)
            return view
        }

        // Samples every `step` minutes over the last `minutes`, free space falling by `fall`
        // bytes per sample from `start`.
        function samples(minutes, step, start, fall) {
            const list = []
            for (let age = minutes, i = 0; age >= 0; age -= step, ++i)
                list.push([age, start - i * fall])
            return list
        }

        function test_blocksInOrderWithTheirTitles() {
            const view = makeView()
            const order = ["hero", "keyFigures", "trendCard", "projectsCard", "breakdownCard"]
            const tops = order.map(name => findChild(view, name).mapToItem(view.contentItem, 0, 0).y)
            for (let i = 1; i < tops.length; ++i)
                verify(tops[i] > tops[i - 1], order[i] + " below " + order[i - 1])
            compare(findChild(findChild(view, "trendCard"), "cardTitle").text, "Free space over time")
            compare(findChild(findChild(view, "projectsCard"), "cardTitle").text, "Projects by disk usage")
            compare(findChild(findChild(view, "projectsCard"), "cardSubtitle").text, "Main checkout plus every linked worktree")
            compare(findChild(findChild(view, "breakdownCard"), "cardTitle").text, "Where the space sits")
            compare(findChild(findChild(view, "breakdownCard"), "cardSubtitle").text, "By cleanup disposition")
            compare(findChild(view, "storageError").visible, false)
        }

        function test_heroWithoutAReading() {
            ViewFixture.clearStorage()
            const view = makeView()
            const caption = findChild(view, "heroCaption")
            compare(caption.text, "Free space")
            compare(caption.font.capitalization, Font.AllUppercase)
            compare(findChild(view, "heroFree").text, "\u2014")
            compare(findChild(view, "heroVolume").text, "of \u2014 on this volume")
            compare(findChild(view, "heroCapacity").visible, false)
            compare(findChild(findChild(view, "heroLevel"), "badgeTitle").text, "Healthy")
            compare(findChild(view, "heroWarning").text, "Warn below " + AppModel.thresholds.warningText)
        }

        function test_heroLevels_data() {
            return [
                { tag: "healthy", free: 300e9, title: "Healthy" },
                { tag: "warning", free: 100e9, title: "Low space" },
                { tag: "critical", free: 40e9, title: "Critically low" },
            ]
        }
        function test_heroLevels(data) {
            ViewFixture.setStorage(data.free, 500e9)
            const view = makeView()
            compare(findChild(findChild(view, "heroLevel"), "badgeTitle").text, data.title)
            compare(findChild(view, "heroFree").text, Format.bytes(data.free))
            compare(findChild(view, "heroVolume").text, "of " + Format.bytes(500e9) + " on Disk")
            const bar = findChild(view, "heroCapacity")
            verify(bar.visible)
            fuzzyCompare(bar.usedFraction, 1 - data.free / 500e9, 1e-9)
            compare(bar.Accessible.description, Format.percent(1 - data.free / 500e9))
            compare(findChild(view, "heroWarning").text, "Warn below " + Format.bytes(200e9))
            compare(findChild(view, "heroCritical").text, "Critical below " + Format.bytes(50e9))
        }

        // A level of zero is that alert turned off: the hero says so in the words of the
        // preferences' "Currently" line, and the chart draws no rule for it. Before a reading,
        // smart levels are not known yet, and their zero is shown as it is.
        function test_alertsTurnedOffAreSaidOff_data() {
            const warn = "Warn below " + Format.bytes(200e9)
            const zero = Format.bytes(0)
            return [
                { tag: "both on", mode: "absolute", warning: 200e9, critical: 50e9, reading: true,
                  lines: [warn, "Critical below " + Format.bytes(50e9)], summary: warn + ", critical below " + Format.bytes(50e9) },
                { tag: "critical off", mode: "absolute", warning: 200e9, critical: 0, reading: true,
                  lines: [warn, "Critical alert off"], summary: warn + ", critical alert off" },
                { tag: "both off", mode: "absolute", warning: 0, critical: 0, reading: true,
                  lines: ["Warning alert off", "Critical alert off"], summary: "Warning and critical alerts off" },
                { tag: "both off, no reading", mode: "absolute", warning: 0, critical: 50e9, reading: false,
                  lines: ["Warning alert off", "Critical alert off"], summary: "Warning and critical alerts off" },
                { tag: "smart, no reading", mode: "smart", warning: 0, critical: 0, reading: false,
                  lines: ["Warn below " + zero, "Critical below " + zero], summary: "Warn below " + zero + ", critical below " + zero },
            ]
        }
        function test_alertsTurnedOffAreSaidOff(data) {
            const settings = AppModel.settings
            settings.thresholdMode = data.mode
            settings.warningAbsoluteBytes = data.warning
            settings.criticalAbsoluteBytes = data.critical
            ViewFixture.setHistory([[60, 90e9], [0, 91e9]])
            if (!data.reading)
                ViewFixture.clearStorage()
            const view = makeView()
            compare([findChild(view, "heroWarning").text, findChild(view, "heroCritical").text], data.lines)
            compare(AppModel.thresholds.summary, data.summary)
            const chart = findChild(view, "trendChartLoader").item
            verify(chart !== null)
            const on = data.lines.map(line => !line.endsWith("alert off"))
            compare([chart.warningSeries.visible, chart.criticalSeries.visible], on)
            compare([findChild(chart, "warningLabel").visible, findChild(chart, "criticalLabel").visible], on)
        }

        function test_dayChangeOfZeroShowsOnlyInTheTrendCard() {
            ViewFixture.setHistory([[120, 100e9], [60, 100e9], [0, 100e9]])
            const view = makeView()
            compare(findChild(view, "heroTrend").visible, false)
            const chip = findChild(view, "trendCardChip")
            compare(chip.visible, true)
            compare(findChild(chip, "trendText").text, Format.signedBytes(0) + " today")

            ViewFixture.setHistory([[120, 101e9], [0, 100e9]])
            compare(findChild(view, "heroTrend").visible, true)
            compare(findChild(findChild(view, "heroTrend"), "trendText").text, "-" + Format.bytes(1e9) + " today")
        }

        function test_forecastAppearsWithAFallingWeek() {
            const view = makeView()
            const forecast = findChild(view, "heroForecast")
            compare(forecast.visible, false)
            ViewFixture.setHistory(samples(6 * 24 * 60, 60, 150e9, 0.2e9))
            compare(forecast.visible, true)
            verify(forecast.text.startsWith("At this rate, full around "), forecast.text)
        }

        function test_reviewCleanup() {
            const view = makeView()
            reviewSpy.target = view
            reviewSpy.clear()
            const button = findChild(view, "reviewCleanupButton")
            compare(button.enabled, true)
            mouseClick(button)
            compare(reviewSpy.count, 1)
            ViewFixture.setWorktrees([])
            compare(button.enabled, false)
        }

        function test_keyFiguresWithoutWorktrees() {
            ViewFixture.setWorktrees([])
            const view = makeView()
            const expected = [
                ["Reclaimable", Format.estimatedBytes(0), "across 0 worktrees"],
                ["Projects", "0", "none discovered"],
                ["Worktrees", "0", "0 linked"],
                ["Need attention", "0", "unsaved or unclear work"],
            ]
            for (const [title, value, caption] of expected) {
                const tile = findChild(view, "keyFigure_" + title)
                compare(findChild(tile, "metricValue").text, value, title)
                compare(findChild(tile, "metricCaption").text, caption, title)
            }
        }

        function test_keyFiguresCountTheWorktrees() {
            ViewFixture.setWorktrees([
                { root: "/src/big", name: "", safety: "mainWorktree", size: 9e9, main: true },
                { root: "/src/big", name: "done", safety: "cleanMerged", size: 2e9, pinned: true },
                { root: "/src/small", name: "", safety: "mainWorktree", size: 1e9, main: true },
                { root: "/src/small", name: "pushed", safety: "remotelyPreserved", size: 1e9 },
                { root: "/src/small", name: "wip", safety: "untrackedChanges", size: 1e8 },
            ])
            const view = makeView()
            const reclaimable = findChild(view, "keyFigure_Reclaimable")
            compare(findChild(reclaimable, "metricValue").text, Format.estimatedBytes(3e9))
            compare(findChild(reclaimable, "metricCaption").text, "across 2 worktrees")
            compare(findChild(findChild(view, "keyFigure_Projects"), "metricCaption").text, "largest: big")
            compare(findChild(findChild(view, "keyFigure_Worktrees"), "metricValue").text, "5")
            compare(findChild(findChild(view, "keyFigure_Worktrees"), "metricCaption").text, "3 linked")
            compare(findChild(findChild(view, "keyFigure_Need attention"), "metricValue").text, "1")
        }

        function test_keyFigureColumnsFollowTheWidth_data() {
            // The grid is the page's width less 20 points on each side and the scroll bar.
            return [
                { tag: "one", grid: 300, columns: 1 },
                { tag: "two", grid: 420, columns: 2 },
                { tag: "three", grid: 600, columns: 3 },
                { tag: "four", grid: 900, columns: 4 },
            ]
        }
        function test_keyFigureColumnsFollowTheWidth(data) {
            const view = createTemporaryObject(freeOverviewComponent, host, { width: 1000, height: host.height })
            waitForRendering(view)
            const grid = findChild(view, "keyFigures")
            view.width = data.grid + (view.width - grid.width)
            tryCompare(grid, "width", data.grid)
            compare(grid.columns, data.columns)
            const tiles = ["Reclaimable", "Projects", "Worktrees", "Need attention"].map(t => findChild(view, "keyFigure_" + t))
            waitForRendering(view)
            // The first row holds `columns` tiles side by side.
            for (let i = 1; i < Math.min(data.columns, 4); ++i)
                fuzzyCompare(tiles[i].y, tiles[0].y, 0.5)
            if (data.columns < 4)
                verify(tiles[data.columns].y > tiles[0].y)
            verify(tiles[0].width >= Math.min(190, data.grid))
        }

        function test_trendCard_data() {
            return [
                { tag: "no history", history: [], subtitle: "", chart: false },
                { tag: "one sample", history: [[10, 90e9]], subtitle: "", chart: false },
                { tag: "two samples older than a week", history: [[8 * 1440 + 10, 90e9], [8 * 1440, 91e9]],
                  subtitle: "Sampled while Tallowmere is running", chart: false },
                { tag: "two samples in the week", history: [[30, 90e9], [0, 91e9]],
                  subtitle: "Sampled while Tallowmere is running", chart: true },
            ]
        }
        function test_trendCard(data) {
            ViewFixture.setHistory(data.history)
            const view = makeView()
            const card = findChild(view, "trendCard")
            compare(findChild(card, "cardSubtitle").visible, data.subtitle.length > 0)
            compare(findChild(card, "cardSubtitle").text, data.subtitle)
            const placeholder = findChild(card, "trendPlaceholder")
            compare(placeholder.visible, !data.chart)
            compare(findChild(placeholder, "placeholderMessage").text,
                    "Once Tallowmere has been running for a while, free space is plotted here.")
            compare(placeholder.symbolName, "chart.xyaxis.line")
            compare(findChild(card, "trendChartLoader").item !== null, data.chart)
        }

        function test_trendChartOfAWeek() {
            ViewFixture.setHistory(samples(7 * 24 * 60 - 1, 30, 160e9, 0.1e9))
            const view = makeView()
            const chart = findChild(view, "trendChartLoader").item
            verify(chart !== null)
            compare(chart.height, 190)
            const line = chart.lineSeries
            const series = AppModel.freeSpaceSeries
            verify(series.length > 100 && series.length <= 181, series.length)
            compare(line.count, series.length)
            // Gigabytes of 2^30 bytes.
            fuzzyCompare(line.at(line.count - 1).y, AppModel.storageHistory[AppModel.storageHistory.length - 1].availableBytes / gib, 1e-9)
            const warning = chart.warningSeries
            const critical = chart.criticalSeries
            compare(ChartStyling.dashPattern(warning), [4, 3])
            compare(ChartStyling.dashPattern(critical), [2, 3])
            fuzzyCompare(warning.at(0).y, 200e9 / gib, 1e-9)
            fuzzyCompare(critical.at(1).y, 50e9 / gib, 1e-9)
            compare(warning.color, Theme.orange)
            compare(critical.color, Theme.red)
            compare(chart.axisY(line).titleText, "GiB free")
            // The time axis: one tick on each local midnight of the week, each day once and none
            // left out, inside the plot and left to right.
            const ticks = chart.figures.trendTimeTicks
            verify(ticks.length >= 6 && ticks.length <= 8, ticks.length)
            const labels = []
            let previous = -1
            for (let i = 0; i < ticks.length; ++i) {
                const tick = findChild(chart, "timeTick_" + i)
                verify(tick !== null, "tick " + i)
                const label = findChild(tick, "timeTickLabel")
                verify(label.visible && label.text.length > 0)
                compare(label.text, ticks[i].label)
                labels.push(label.text)
                verify(tick.at > previous, "tick " + i + " at " + tick.at)
                previous = tick.at
                verify(tick.at >= chart.plotArea.x - 0.5 && tick.at <= chart.plotArea.x + chart.plotArea.width + 0.5)
                verify(label.y >= chart.plotArea.y + chart.plotArea.height)
                const day = new Date(ticks[i].x)
                compare([day.getHours(), day.getMinutes(), day.getSeconds()], [0, 0, 0])
                if (i > 0)
                    compare(Math.round((ticks[i].x - ticks[i - 1].x) / 86400000), 1)
            }
            compare(new Set(labels).size, labels.length)
            // "Warning" sits above its rule, "Critical" below its own.
            const warningLabel = findChild(chart, "warningLabel")
            const criticalLabel = findChild(chart, "criticalLabel")
            const warningAt = chart.mapToPosition(warning.at(0), warning)
            const criticalAt = chart.mapToPosition(critical.at(0), critical)
            verify(warningLabel.y + warningLabel.height <= warningAt.y + 0.5)
            verify(criticalLabel.y >= criticalAt.y - 0.5)
            compare(warningLabel.text, "Warning")
            compare(criticalLabel.text, "Critical")
            compare(chart.Accessible.name, "Free space over time")
            compare(chart.Accessible.description,
                    "From " + Format.bytes(AppModel.freeSpaceSeries[0].availableBytes) + " to "
                    + Format.bytes(series[series.length - 1].availableBytes) + " free.")
        }

        function test_trendChartNeverAnimatesWithReducedMotion() {
            ViewFixture.setHistory([[60, 90e9], [0, 91e9]])
            Theme.reduceMotion = true
            const view = makeView()
            const chart = findChild(view, "trendChartLoader").item
            ViewFixture.setHistory([[60, 90e9], [30, 92e9], [0, 91e9]])
            compare(chart.lineSeries.count, 3)
            compare(chart.animationOptions, 0)
            Theme.reduceMotion = false
            ViewFixture.setHistory([[60, 90e9], [30, 92e9], [20, 92e9], [0, 91e9]])
            verify(chart.animationOptions !== 0)
        }

        function test_projectsPlaceholder() {
            ViewFixture.setWorktrees([])
            const view = makeView()
            const card = findChild(view, "projectsCard")
            const placeholder = findChild(card, "projectsPlaceholder")
            compare(placeholder.visible, true)
            compare(findChild(placeholder, "placeholderMessage").text,
                    "Add a watched folder that holds your repositories and scan to see per-project usage.")
            compare(placeholder.symbolName, "shippingbox")
            compare(findChild(card, "projectsChartLoader").item, null)
            compare(findChild(card, "projectRows").visible, false)
        }

        function test_projectsOfTheSameNameShareAChartRow() {
            ViewFixture.setWorktrees([
                { root: "/work/app", name: "", safety: "mainWorktree", size: 5 * gib, main: true },
                { root: "/src/app", name: "", safety: "mainWorktree", size: 3 * gib, main: true },
                { root: "/src/app", name: "old", safety: "cleanMerged", size: 1 * gib },
                { root: "/src/tool", name: "", safety: "mainWorktree", size: 2 * gib, main: true },
            ])
            ViewFixture.setSizing(2, 7)
            const view = makeView()
            const card = findChild(view, "projectsCard")
            compare(findChild(card, "sizingProgress").text, "measuring 2/7")
            const chart = findChild(card, "projectsChartLoader").item
            verify(chart !== null)
            compare(chart.height, 150)
            const bars = chart.barSeries
            // The largest project on top: categories run from the bottom row up.
            compare(bars.axisY.categories, ["tool", "app"])
            // Decimal gigabytes, as the rows' sizes read.
            compare(bars.axisX.titleText, "GB")
            compare(chart.barSeries.at(0).values, [2 * gib / 1e9, 8 * gib / 1e9])
            compare(chart.barSeries.at(1).values, [0, gib / 1e9])
            const rows = findChild(card, "projectRows")
            const listed = childrenNamed(rows, "projectRow")
            compare(listed.length, 3)
            compare(listed.map(row => row.label), ["app", "app", "tool"])
            compare(findChild(listed[1], "projectReclaimable").visible, true)
            compare(findChild(listed[1], "projectReclaimable").text, Format.estimatedBytes(gib) + " reclaimable")
            compare(findChild(listed[0], "projectReclaimable").visible, false)
            compare(findChild(listed[0], "projectTotal").text, Format.estimatedBytes(5 * gib))
            ViewFixture.clearSizing()
            compare(findChild(card, "sizingProgress").visible, false)
        }

        // A project's name is its folder's, drawn as it is: the chart, which reads its labels as
        // HTML, gets it escaped; the rows draw it as plain text.
        function test_projectNamesWithTagsAreDrawnAsTheyAre() {
            ViewFixture.setWorktrees([
                { root: "/src/<b>big<b>", name: "", safety: "mainWorktree", size: 2 * gib, main: true },
            ])
            const view = makeView()
            const card = findChild(view, "projectsCard")
            const chart = findChild(card, "projectsChartLoader").item
            verify(chart !== null)
            compare(chart.barSeries.axisY.categories, ["&lt;b&gt;big&lt;b&gt;"])
            compare(checkDrawnAsPlainText(findChild(card, "projectRows"), "<b>big<b>"), 1)
        }

        function test_projectsOfAFewMegabytesGetAMegabyteAxis() {
            ViewFixture.setWorktrees([
                { root: "/src/site", name: "", safety: "mainWorktree", size: 13.7e6, main: true },
                { root: "/src/tool", name: "", safety: "mainWorktree", size: 4e6, main: true },
            ])
            const view = makeView()
            const chart = findChild(findChild(view, "projectsCard"), "projectsChartLoader").item
            verify(chart !== null)
            const axis = chart.barSeries.axisX
            compare(axis.titleText, "MB")
            compare(axis.max, 20)
            compare(axis.tickCount, 5)
            compare(axis.labelFormat, "%.0f")
            compare(chart.barSeries.at(0).values, [4, 13.7])
        }

        function test_projectChartHeightGrowsPastFiveProjects() {
            const worktrees = []
            for (let i = 0; i < 9; ++i)
                worktrees.push({ root: "/src/p" + i, name: "", safety: "mainWorktree", size: (20 - i) * gib, main: true })
            ViewFixture.setWorktrees(worktrees)
            const view = makeView()
            const card = findChild(view, "projectsCard")
            const chart = findChild(card, "projectsChartLoader").item
            compare(chart.height, 224)
            compare(chart.barSeries.axisY.categories.length, 8)
            compare(childrenNamed(findChild(card, "projectRows"), "projectRow").length, 5)
        }

        function test_breakdownPlaceholder_data() {
            return [
                { tag: "no worktrees", worktrees: [] },
                { tag: "sizes of zero", worktrees: [{ root: "/src/a", name: "", safety: "mainWorktree", size: 0, main: true }] },
            ]
        }
        function test_breakdownPlaceholder(data) {
            ViewFixture.setWorktrees(data.worktrees)
            const view = makeView()
            const placeholder = findChild(view, "breakdownPlaceholder")
            compare(placeholder.visible, true)
            compare(findChild(placeholder, "placeholderMessage").text, "Scan for worktrees to see how much space is safe to reclaim.")
            compare(placeholder.symbolName, "chart.bar")
            compare(findChild(view, "breakdownRows").visible, false)
        }

        function test_breakdownRowsShareTheWhole() {
            ViewFixture.setWorktrees([
                { root: "/src/a", name: "x", safety: "manualReview", size: 10 * gib },
                { root: "/src/a", name: "y", safety: "cleanMerged", size: 30 * gib },
            ])
            const view = makeView()
            const safe = findChild(view, "breakdown_safeToClean")
            const review = findChild(view, "breakdown_needsReview")
            verify(safe.y < review.y)
            compare(findChild(safe, "breakdownShare").text, Format.percent(0.75))
            compare(findChild(review, "breakdownShare").text, Format.percent(0.25))
            compare(findChild(safe, "breakdownBytes").text, "~" + Format.bytes(30 * gib))
            compare(safe.Accessible.name, Format.dispositionTitle("safeToClean") + ": " + Format.bytes(30 * gib))
            const track = findChild(safe, "breakdownTrack")
            fuzzyCompare(findChild(safe, "breakdownFill").width, track.width * 0.75, 0.5)
        }

        function test_scanNowReadsTheStorageFirstAndWaitsForTheRefresh() {
            const view = makeView()
            const button = findChild(view, "scanNowButton")
            compare(button.text, "Scan now")
            ViewFixture.setRefreshingWorktrees(true)
            compare(button.enabled, false)
            ViewFixture.setRefreshingWorktrees(false)
            compare(button.enabled, true)
            mouseClick(button)
            tryVerify(() => ViewFixture.events().length > 0)
            compare(ViewFixture.events()[0], "storage")
        }

        function test_storageErrorAtTheFoot() {
            ViewFixture.setStorageError("The volume could not be read.")
            const view = makeView()
            const error = findChild(view, "storageError")
            compare(error.visible, true)
            compare(findChild(error, "storageErrorText").text, "The volume could not be read.")
            verify(error.mapToItem(view.contentItem, 0, 0).y > findChild(view, "breakdownCard").mapToItem(view.contentItem, 0, 0).y)
        }
    }
}
