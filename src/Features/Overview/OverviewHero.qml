import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The top of the overview: free space with the day's change, the volume, the capacity bar, the
// storage level, the thresholds in force, the forecast and "Review cleanup".
StatusSurface {
    id: hero
    required property OverviewModel figures
    signal reviewCleanup()

    // The level, thresholds and forecast go beneath the free space when the window is too narrow
    // for both side by side.
    GridLayout {
        anchors.fill: parent
        columns: width >= freeSpace.implicitWidth + levels.implicitWidth + columnSpacing ? 2 : 1
        columnSpacing: 24
        rowSpacing: 16

        ColumnLayout {
            id: freeSpace
            spacing: 8
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true

            Label {
                objectName: "heroCaption"
                textFormat: Text.PlainText
                text: "Free space"
                font.family: Theme.captionMedium.family
                font.pointSize: Theme.captionMedium.pointSize
                font.weight: Theme.captionMedium.weight
                font.capitalization: Font.AllUppercase
                color: Theme.secondaryText
            }
            RowLayout {
                spacing: 10
                Label {
                    id: freeLabel
                    objectName: "heroFree"
                    textFormat: Text.PlainText
                    text: hero.figures.freeText
                    font: Theme.monospacedDigits(Qt.font({ pixelSize: 40, weight: Font.DemiBold }))
                    Layout.alignment: Qt.AlignBaseline
                }
                TrendChip {
                    objectName: "heroTrend"
                    visible: hero.figures.showsHeroTrend
                    delta: hero.figures.heroTrendDelta
                    Layout.alignment: Qt.AlignBaseline
                }
            }
            Label {
                objectName: "heroVolume"
                textFormat: Text.PlainText
                text: hero.figures.volumeLine
                font: Theme.callout
                color: Theme.secondaryText
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            CapacityBar {
                objectName: "heroCapacity"
                visible: hero.figures.hasSnapshot
                usedFraction: hero.figures.usedFraction
                reclaimableFraction: hero.figures.reclaimableFraction
                Accessible.role: Accessible.Indicator
                Accessible.name: "Capacity used"
                Accessible.description: hero.figures.capacityAccessibilityValue
                Layout.fillWidth: true
                Layout.preferredHeight: 8
            }
        }

        ColumnLayout {
            id: levels
            spacing: 10
            Layout.alignment: Qt.AlignTop | Qt.AlignRight

            StatusBadge {
                objectName: "heroLevel"
                title: Format.storageLevelTitle(AppModel.storageLevel)
                symbolName: Format.storageLevelSymbol(AppModel.storageLevel)
                tint: Theme.storageLevelTint(AppModel.storageLevel)
                Layout.alignment: Qt.AlignRight
            }
            ColumnLayout {
                spacing: 2
                Layout.alignment: Qt.AlignRight
                Label {
                    objectName: "heroWarning"
                    textFormat: Text.PlainText
                    text: hero.figures.warningLine
                    font: Theme.monospacedDigits(Theme.caption)
                    color: Theme.secondaryText
                    Layout.alignment: Qt.AlignRight
                }
                Label {
                    objectName: "heroCritical"
                    textFormat: Text.PlainText
                    text: hero.figures.criticalLine
                    font: Theme.monospacedDigits(Theme.caption)
                    color: Theme.secondaryText
                    Layout.alignment: Qt.AlignRight
                }
            }
            Label {
                objectName: "heroForecast"
                textFormat: Text.PlainText
                visible: hero.figures.forecast.length > 0
                text: hero.figures.forecast
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignRight
                Layout.alignment: Qt.AlignRight
                Layout.maximumWidth: 240
            }
            ProminentButton {
                objectName: "reviewCleanupButton"
                text: "Review cleanup"
                enabled: AppModel.worktrees.count > 0
                onClicked: hero.reviewCleanup()
                Layout.alignment: Qt.AlignRight
            }
        }
    }
}
