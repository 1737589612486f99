import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The first screen: free space at a glance, the key figures, the free-space trend, the projects'
// disk usage and where the space sits by cleanup disposition. Its only effects are "Scan now" and
// the cleanup action it hands to its owner.
ScrollView {
    id: view
    // "Review cleanup" was pressed.
    signal reviewCleanup()

    readonly property OverviewModel figures: OverviewModel { model: AppModel }

    contentWidth: availableWidth
    contentHeight: page.implicitHeight + 40
    // Shown whenever there is more than fits: the style would show it only while scrolling.
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    ColumnLayout {
        id: page
        x: 20
        y: 20
        width: view.availableWidth - 40
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "scanNowButton"
                text: "Scan now"
                icon.name: Icons.name("arrow.clockwise")
                enabled: !AppModel.isRefreshingWorktrees
                onClicked: view.figures.scanNow()
            }
        }

        OverviewHero {
            objectName: "hero"
            figures: view.figures
            onReviewCleanup: view.reviewCleanup()
            Layout.fillWidth: true
        }

        KeyFigureGrid {
            objectName: "keyFigures"
            figures: view.figures
            Layout.fillWidth: true
        }

        FreeSpaceTrendCard {
            objectName: "trendCard"
            figures: view.figures
            Layout.fillWidth: true
        }

        ProjectsUsageCard {
            objectName: "projectsCard"
            figures: view.figures
            Layout.fillWidth: true
        }

        DispositionBreakdownCard {
            objectName: "breakdownCard"
            figures: view.figures
            Layout.fillWidth: true
        }

        RowLayout {
            objectName: "storageError"
            visible: AppModel.lastStorageError !== null
            spacing: 6
            Layout.fillWidth: true
            SymbolIcon {
                symbolName: "exclamationmark.triangle"
                color: Theme.secondaryText
                size: 14
            }
            Label {
                objectName: "storageErrorText"
                textFormat: Text.PlainText
                text: AppModel.lastStorageError ?? ""
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
