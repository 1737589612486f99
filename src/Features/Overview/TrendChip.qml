import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The change of free space over the last day: green and rising when space grew, orange and
// falling otherwise (no change counts as falling).
Control {
    id: chip
    required property real delta

    readonly property bool growing: DashboardText.isGrowing(delta)
    readonly property color tint: growing ? Theme.green : Theme.orange

    font: Theme.monospacedDigits(Theme.captionMedium)
    leftPadding: 7
    rightPadding: 7
    topPadding: 3
    bottomPadding: 3
    Accessible.role: Accessible.StaticText
    Accessible.name: DashboardText.trendAccessibility(delta)

    background: Rectangle {
        radius: height / 2
        color: Theme.faded(chip.tint, 0.12)
    }

    contentItem: RowLayout {
        spacing: 3
        SymbolIcon {
            objectName: "trendIcon"
            symbolName: chip.growing ? "arrow.up.right" : "arrow.down.right"
            color: chip.tint
            size: 12
        }
        Label {
            objectName: "trendText"
            text: DashboardText.trend(chip.delta)
            color: chip.tint
            font: chip.font
            Accessible.ignored: true
        }
    }
}
