import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// Where the worktrees' disk space sits by cleanup disposition: one row per disposition holding
// any bytes, largest first, with its share of the whole and a bar in its colour.
DashboardCard {
    id: card
    required property OverviewModel figures

    title: "Where the space sits"
    subtitle: "By cleanup disposition"

    ChartPlaceholder {
        objectName: "breakdownPlaceholder"
        visible: card.figures.dispositionRows.length === 0
        message: "Scan for worktrees to see how much space is safe to reclaim."
        symbolName: "chart.bar"
        Layout.fillWidth: true
    }
    ColumnLayout {
        objectName: "breakdownRows"
        visible: card.figures.dispositionRows.length > 0
        spacing: 8
        Layout.fillWidth: true

        Repeater {
            model: card.figures.dispositionRows
            ColumnLayout {
                id: row
                required property var modelData
                readonly property color tint: Theme.dispositionTint(modelData.disposition)
                objectName: "breakdown_" + modelData.disposition
                spacing: 3
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.accessibleName

                RowLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    SymbolIcon {
                        symbolName: row.modelData.symbolName
                        color: row.tint
                        size: 14
                    }
                    Label {
                        objectName: "breakdownTitle"
                        textFormat: Text.PlainText
                        text: row.modelData.title
                        font: Theme.callout
                        Accessible.ignored: true
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "breakdownBytes"
                        textFormat: Text.PlainText
                        text: row.modelData.bytesText
                        font: Theme.monospacedDigits(Theme.callout)
                        Accessible.ignored: true
                    }
                    Label {
                        objectName: "breakdownShare"
                        textFormat: Text.PlainText
                        text: row.modelData.shareText
                        font: Theme.monospacedDigits(Theme.caption)
                        color: Theme.secondaryText
                        horizontalAlignment: Text.AlignRight
                        Layout.preferredWidth: 48
                        Accessible.ignored: true
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 6
                    Rectangle {
                        objectName: "breakdownTrack"
                        anchors.fill: parent
                        radius: height / 2
                        color: Theme.quaternaryFill
                    }
                    Rectangle {
                        objectName: "breakdownFill"
                        width: parent.width * row.modelData.fraction
                        height: parent.height
                        radius: height / 2
                        color: Theme.faded(row.tint, 0.8)
                    }
                }
            }
        }
    }
}
