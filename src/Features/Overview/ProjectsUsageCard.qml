import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The largest repositories by disk use: a bar per project name (in use, then reclaimable), then
// the five largest projects with their sizes. Shows the sizing progress while worktrees are sized.
DashboardCard {
    id: card
    required property OverviewModel figures

    title: "Projects by disk usage"
    subtitle: "Main checkout plus every linked worktree"
    trailing: Label {
        objectName: "sizingProgress"
        textFormat: Text.PlainText
        visible: card.figures.sizingText.length > 0
        text: card.figures.sizingText
        font: Theme.monospacedDigits(Theme.caption)
        color: Theme.secondaryText
    }

    ChartPlaceholder {
        objectName: "projectsPlaceholder"
        visible: !card.figures.hasProjects
        message: "Add a watched folder that holds your repositories and scan to see per-project usage."
        symbolName: "shippingbox"
        Layout.fillWidth: true
    }
    Loader {
        objectName: "projectsChartLoader"
        active: card.figures.hasProjects
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: card.figures.projectChartHeight
        // By file, so Qt Charts is read only once a chart is shown.
        Component.onCompleted: setSource("ProjectsChart.qml", { figures: card.figures })
    }
    RowLayout {
        objectName: "projectsLegend"
        visible: card.figures.hasProjects
        spacing: 14
        Repeater {
            model: [
                { title: "In use", color: Theme.faded(Theme.accent, 0.85) },
                { title: "Reclaimable", color: Theme.faded(Theme.green, 0.75) },
            ]
            RowLayout {
                required property var modelData
                spacing: 5
                Rectangle {
                    width: 9
                    height: 9
                    radius: 4.5
                    color: modelData.color
                }
                Label {
                    textFormat: Text.PlainText
                    text: modelData.title
                    font: Theme.caption
                    color: Theme.secondaryText
                }
            }
        }
    }
    ColumnLayout {
        objectName: "projectRows"
        visible: card.figures.hasProjects
        spacing: 2
        Layout.fillWidth: true
        Repeater {
            model: card.figures.projectRows
            DetailRow {
                required property var modelData
                objectName: "projectRow"
                label: modelData.name
                Layout.fillWidth: true
                RowLayout {
                    spacing: 8
                    Label {
                        objectName: "projectReclaimable"
                        textFormat: Text.PlainText
                        visible: modelData.reclaimableText.length > 0
                        text: modelData.reclaimableText
                        font: Theme.caption
                        color: Theme.secondaryText
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Label {
                        objectName: "projectTotal"
                        textFormat: Text.PlainText
                        text: modelData.totalText
                        font: Theme.monospacedDigits(Theme.callout)
                        Layout.alignment: Qt.AlignVCenter
                    }
                }
            }
        }
    }
}
