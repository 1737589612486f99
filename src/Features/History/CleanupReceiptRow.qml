import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// One receipt of the history's list: the repository and the estimated bytes reclaimed over how
// the run ended and when.
ListRowItem {
    id: row
    required property string repositoryName
    required property string reclaimedText
    required property string outcomeTitle
    required property string outcomeSymbol
    required property string dateText

    topPadding: 2
    bottomPadding: 2
    spacing: 4
    Accessible.name: repositoryName + ", " + outcomeTitle + ", " + dateText + ", " + reclaimedText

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
            objectName: "rowRepository"
            textFormat: Text.PlainText
            text: row.repositoryName
            font: row.weighted(Theme.body, Font.Medium)
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.ignored: true
        }
        Label {
            objectName: "rowReclaimed"
            textFormat: Text.PlainText
            text: row.reclaimedText
            font: Theme.monospacedDigits(Theme.body)
            Accessible.ignored: true
        }
    }
    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        OutcomeLabel {
            objectName: "rowOutcome"
            title: row.outcomeTitle
            symbolName: row.outcomeSymbol
            font: Theme.caption
            iconSize: 12
            Accessible.ignored: true
        }
        Label {
            objectName: "rowDate"
            textFormat: Text.PlainText
            text: row.dateText
            font: Theme.caption
            color: Theme.secondaryText
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.ignored: true
        }
    }
}
