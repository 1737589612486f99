import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere

Item {
    id: host
    width: 800
    height: 600

    Component {
        id: cardComponent
        DashboardCard {
            width: 400
            title: "Free space"
            Label { text: "chart" }
        }
    }
    Component {
        id: chipComponent
        TrendChip {}
    }
    Component {
        id: tileComponent
        MetricTile {
            width: 200
            title: "Reclaimable"
            value: "~12.4 GB"
            caption: "across 3 worktrees"
            symbolName: "sparkles"
        }
    }
    Component {
        id: barComponent
        CapacityBar {
            width: 500
            height: 12
        }
    }
    Component {
        id: placeholderComponent
        ChartPlaceholder {
            width: 300
            symbolName: "chart.xyaxis.line"
        }
    }
    Component {
        id: chipInCard
        DashboardCard {
            width: 400
            title: "Free space"
            subtitle: "Last 30 days"
            trailing: TrendChip { delta: 1000 }
        }
    }

    ViewTestCase {
        name: "DashboardWidgets"

        function test_cardWithoutSubtitleOrTrailingShowsTitleOnly() {
            const card = createTemporaryObject(cardComponent, host)
            compare(findChild(card, "cardTitle").text, "Free space")
            compare(findChild(card, "cardSubtitle").visible, false)
            compare(findChild(card, "cardTrailing").children.length, 0)
            compare(findChild(card, "cardContent").children.length, 1)
        }

        function test_cardWithSubtitleAndTrailing() {
            const card = createTemporaryObject(chipInCard, host)
            compare(findChild(card, "cardSubtitle").visible, true)
            const trailing = findChild(card, "cardTrailing")
            compare(trailing.children.length, 1)
            waitForRendering(card)
            // The trailing item sits at the right edge of the header.
            fuzzyCompare(trailing.mapToItem(card, trailing.width, 0).x, card.width - card.rightPadding, 1)
        }

        function test_trendChip_data() {
            return [
                { tag: "growth", delta: 1500000000, symbol: "go-up", growing: true,
                  text: "+1.5 GB today", spoken: "Up 1.5 GB today" },
                { tag: "no change reads as a fall", delta: 0, symbol: "go-down", growing: false,
                  text: "0 bytes today", spoken: "Down 0 bytes today" },
                { tag: "loss of 2 GiB", delta: -2147483648, symbol: "go-down", growing: false,
                  text: "-2.15 GB today", spoken: "Down 2.15 GB today" },
            ]
        }
        function test_trendChip(data) {
            const chip = createTemporaryObject(chipComponent, host, { delta: data.delta })
            compare(findChild(chip, "trendText").text, data.text)
            compare(chip.Accessible.name, data.spoken)
            compare(findChild(chip, "trendIcon").name, data.symbol)
            compare(findChild(chip, "trendText").color, data.growing ? Theme.green : Theme.orange)
        }

        function test_metricTileReadsAsOneSentence() {
            const tile = createTemporaryObject(tileComponent, host)
            compare(tile.Accessible.name, "Reclaimable: ~12.4 GB, across 3 worktrees")
        }

        function test_metricTileShrinksBeforeCutting() {
            const tile = createTemporaryObject(tileComponent, host, { width: 150 })
            const value = findChild(tile, "metricValue")
            tile.value = "~12.4 GB"
            waitForRendering(tile)
            verify(!value.truncated, "a short value fits")
            tile.value = "~123.45 GB"
            waitForRendering(tile)
            verify(value.contentWidth <= value.width + 0.5)
            verify(!value.truncated, "shrinking to 70 % makes it fit")
            tile.value = "~123.45 GB across every folder you watch"
            waitForRendering(tile)
            verify(value.truncated, "beyond 70 % the text is cut")
        }

        function test_metricTileCutsCaptionInTheMiddle() {
            const tile = createTemporaryObject(tileComponent, host, {
                caption: "largest: an-extremely-long-project-name-that-does-not-fit-the-tile" })
            const caption = findChild(tile, "metricCaption")
            waitForRendering(tile)
            verify(caption.truncated)
            compare(caption.elide, Text.ElideMiddle)
        }

        function test_capacityBar_data() {
            return [
                { tag: "used beyond the volume", used: 1.3, reclaimable: 0, usedWidth: 500, x: 500, width: 0 },
                { tag: "negative fractions draw nothing", used: -0.2, reclaimable: -1, usedWidth: 0, x: 0, width: 0 },
                { tag: "reclaimable after used", used: 0.6, reclaimable: 0.1, usedWidth: 300, x: 300, width: 50 },
                { tag: "each clamped on its own", used: 0.9, reclaimable: 0.5, usedWidth: 450, x: 450, width: 250 },
            ]
        }
        function test_capacityBar(data) {
            const bar = createTemporaryObject(barComponent, host, {
                usedFraction: data.used, reclaimableFraction: data.reclaimable })
            compare(findChild(bar, "capacityTrack").width, 500)
            fuzzyCompare(findChild(bar, "capacityUsed").width, data.usedWidth, 0.01)
            fuzzyCompare(findChild(bar, "capacityReclaimable").x, data.x, 0.01)
            fuzzyCompare(findChild(bar, "capacityReclaimable").width, data.width, 0.01)
        }

        function test_placeholderMessageWraps() {
            const placeholder = createTemporaryObject(placeholderComponent, host, {
                message: "Once Tallowmere has been running for a while, free space is plotted here." })
            const message = findChild(placeholder, "placeholderMessage")
            waitForRendering(placeholder)
            verify(message.lineCount > 1)
            verify(!message.truncated)
            verify(placeholder.implicitHeight >= message.height + 36)
        }
    }
}
