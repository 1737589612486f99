import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// One worktree of the list: its name, branch, pin and size over its verdict, the agent that made
// it, its pull request and its last activity. Read as one element by its label.
ListRowItem {
    id: row
    required property string repositoryName
    required property string displayBranch
    required property bool isPinned
    required property string sizeText
    required property string disposition
    required property bool isAgent
    required property string pullRequestText
    required property string lastActivityText
    required property string accessibilityLabel

    topPadding: 3
    bottomPadding: 3
    spacing: 4
    Accessible.name: accessibilityLabel

    function weighted(font, weight) {
        const spec = { family: font.family, weight: weight }
        if (font.pointSize > 0)
            spec.pointSize = font.pointSize
        else
            spec.pixelSize = font.pixelSize
        return Qt.font(spec)
    }

    RowLayout {
        spacing: 6
        Layout.fillWidth: true
        Label {
            id: repositoryLabel
            objectName: "rowRepository"
            textFormat: Text.PlainText
            text: row.repositoryName
            font: row.weighted(Theme.body, Font.Medium)
            elide: Text.ElideRight
            maximumLineCount: 1
            // Whole unless a long name would push the size out of a narrow list.
            Layout.preferredWidth: Math.ceil(repositoryMetrics.advanceWidth) + 1
            Layout.maximumWidth: Layout.preferredWidth
            Layout.minimumWidth: Math.min(Layout.preferredWidth, 60)
            Layout.fillWidth: true
            Accessible.ignored: true
            TextMetrics {
                id: repositoryMetrics
                font: repositoryLabel.font
                text: row.repositoryName
            }
        }
        Label {
            objectName: "rowBranch"
            textFormat: Text.PlainText
            text: row.displayBranch
            font: Theme.callout
            color: Theme.secondaryText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            // Its whole width while there is room, cut in the middle when there is not. The
            // width comes from the metrics: an elided label reports its elided width.
            Layout.preferredWidth: Math.ceil(branchMetrics.advanceWidth) + 1
            Layout.maximumWidth: Layout.preferredWidth
            Layout.minimumWidth: 24
            Layout.fillWidth: true
            Accessible.ignored: true
            TextMetrics {
                id: branchMetrics
                font: Theme.callout
                text: row.displayBranch
            }
        }
        SymbolIcon {
            objectName: "rowPin"
            visible: row.isPinned
            symbolName: "pin.fill"
            color: Theme.secondaryText
            size: 11
            Accessible.ignored: false
            Accessible.role: Accessible.Graphic
            Accessible.name: "Pinned"
        }
        Item {
            Layout.fillWidth: true
        }
        Label {
            objectName: "rowSize"
            textFormat: Text.PlainText
            text: row.sizeText
            font: Theme.monospacedDigits(Theme.callout)
            color: Theme.secondaryText
            Accessible.ignored: true
        }
    }

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        // The verdict, the agent and the pull request go on as many lines as a narrow list needs;
        // the last activity keeps the right edge.
        Flow {
            objectName: "rowMarks"
            spacing: 8
            Layout.fillWidth: true
            Layout.minimumWidth: rowBadge.implicitWidth
            StatusBadge {
                id: rowBadge
                objectName: "rowBadge"
                title: Format.dispositionTitle(row.disposition)
                symbolName: Format.dispositionSymbol(row.disposition)
                tint: Theme.dispositionTint(row.disposition)
            }
            Label {
                objectName: "rowSource"
                textFormat: Text.PlainText
                visible: row.isAgent
                text: "Claude"
                font: Theme.caption
                color: Theme.secondaryText
                height: rowBadge.height
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
            Label {
                objectName: "rowPullRequest"
                textFormat: Text.PlainText
                visible: row.pullRequestText.length > 0
                text: row.pullRequestText
                font: Theme.caption
                color: Theme.secondaryText
                height: rowBadge.height
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
        }
        Label {
            objectName: "rowActivity"
            textFormat: Text.PlainText
            text: row.lastActivityText
            font: Theme.caption
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignRight | Qt.AlignTop
            Layout.preferredHeight: rowBadge.height
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
    }
}
