import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The change of free space over the last day: green and rising when space grew, orange and
// falling otherwise (no change counts as falling).
// An item rather than a control: a control reports its own accessible role, not the one set here.
Item {
    id: chip
    required property real delta

    readonly property bool growing: DashboardText.isGrowing(delta)
    readonly property color tint: growing ? Theme.green : Theme.orange

    property font font: Theme.monospacedDigits(Theme.captionMedium)
    property real leftPadding: 7
    property real rightPadding: 7
    property real topPadding: 3
    property real bottomPadding: 3
    implicitWidth: content.implicitWidth + leftPadding + rightPadding
    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    baselineOffset: topPadding + content.baselineOffset
    Accessible.role: Accessible.StaticText
    Accessible.name: DashboardText.trendAccessibility(delta)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.faded(chip.tint, 0.12)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: chip.leftPadding
        anchors.rightMargin: chip.rightPadding
        anchors.topMargin: chip.topPadding
        anchors.bottomMargin: chip.bottomPadding
        spacing: 3
        SymbolIcon {
            objectName: "trendIcon"
            symbolName: chip.growing ? "arrow.up.right" : "arrow.down.right"
            color: chip.tint
            size: 12
        }
        Label {
            objectName: "trendText"
            textFormat: Text.PlainText
            text: DashboardText.trend(chip.delta)
            color: chip.tint
            font: chip.font
            Accessible.ignored: true
        }
    }
}
