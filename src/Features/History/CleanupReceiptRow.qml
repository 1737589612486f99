import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// One receipt of the history's list: the repository and the estimated bytes reclaimed over how
// the run ended and when.
// An item rather than a control: a control reports its own accessible role, not the one set here.
Item {
    id: row
    required property string repositoryName
    required property string reclaimedText
    required property string outcomeTitle
    required property string outcomeSymbol
    required property string dateText

    property real topPadding: 2
    property real bottomPadding: 2
    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    Accessible.role: Accessible.ListItem
    Accessible.selectable: true
    Accessible.name: repositoryName + ", " + outcomeTitle + ", " + dateText + ", " + reclaimedText

    function weighted(font, weight) {
        const spec = { family: font.family, weight: weight }
        if (font.pointSize > 0)
            spec.pointSize = font.pointSize
        else
            spec.pixelSize = font.pixelSize
        return Qt.font(spec)
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.topMargin: row.topPadding
        anchors.bottomMargin: row.bottomPadding
        spacing: 4

        RowLayout {
            spacing: 6
            Layout.fillWidth: true
            Label {
                objectName: "rowRepository"
                text: row.repositoryName
                font: row.weighted(Theme.body, Font.Medium)
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            Label {
                objectName: "rowReclaimed"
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
                text: row.dateText
                font: Theme.caption
                color: Theme.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.ignored: true
            }
        }
    }
}
