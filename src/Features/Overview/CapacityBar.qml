import QtQuick
import Tallowmere

// A bar of the volume: the used part from the left, then the reclaimable part where the used part
// ends. Each fraction is limited to 0...1 on its own.
Item {
    id: bar
    required property real usedFraction
    required property real reclaimableFraction

    readonly property real usedWidth: width * DashboardText.clamped(usedFraction)
    readonly property real reclaimableWidth: width * DashboardText.clamped(reclaimableFraction)

    implicitHeight: 10

    Rectangle {
        objectName: "capacityTrack"
        width: bar.width
        height: bar.height
        radius: height / 2
        color: Theme.quaternaryFill
    }
    Rectangle {
        objectName: "capacityUsed"
        width: bar.usedWidth
        height: bar.height
        radius: height / 2
        color: Theme.faded(Theme.accent, 0.8)
    }
    Rectangle {
        objectName: "capacityReclaimable"
        x: bar.usedWidth
        width: bar.reclaimableWidth
        height: bar.height
        radius: height / 2
        color: Theme.faded(Theme.green, 0.65)
    }
}
