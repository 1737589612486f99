import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The header of one repository in the list grouped by project: its name and total over its
// counts. Every figure describes only the worktrees listed under it.
// An item rather than a control: a control reports its own accessible role, not the one set here.
Item {
    id: header
    required property string name
    required property string totalText
    required property string countText
    required property string linkedText
    required property string reclaimableText
    required property string attentionText
    required property string accessibilityLabel

    property real topPadding: 2
    property real bottomPadding: 2
    implicitWidth: content.implicitWidth
    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    Accessible.role: Accessible.Heading
    Accessible.name: accessibilityLabel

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
        anchors.topMargin: header.topPadding
        anchors.bottomMargin: header.bottomPadding
        spacing: 2

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "headerName"
                textFormat: Text.PlainText
                text: header.name
                font: header.weighted(Theme.callout, Font.DemiBold)
                color: Theme.primaryText
                elide: Text.ElideRight
                // An elided label reports its elided width: the metrics give the whole one.
                Layout.preferredWidth: Math.ceil(nameMetrics.advanceWidth) + 1
                Layout.maximumWidth: Layout.preferredWidth
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBaseline
                Accessible.ignored: true
                TextMetrics {
                    id: nameMetrics
                    font: header.weighted(Theme.callout, Font.DemiBold)
                    text: header.name
                }
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "headerTotal"
                textFormat: Text.PlainText
                text: header.totalText
                font: header.weighted(Theme.monospacedDigits(Theme.callout), Font.DemiBold)
                Layout.alignment: Qt.AlignBaseline
                Accessible.ignored: true
            }
        }

        // The counts go on as many lines as a narrow list needs.
        Flow {
            objectName: "headerCounts"
            spacing: 8
            Layout.fillWidth: true
            Repeater {
                model: [
                    { name: "headerCount", text: header.countText },
                    { name: "headerLinked", text: header.linkedText },
                    { name: "headerReclaimable", text: header.reclaimableText },
                    { name: "headerAttention", text: header.attentionText },
                ]
                delegate: Label {
                    textFormat: Text.PlainText
                    required property var modelData
                    objectName: modelData.name
                    visible: modelData.text.length > 0
                    text: modelData.text
                    font: Theme.caption
                    color: Theme.secondaryText
                    Accessible.ignored: true
                }
            }
        }
    }
}
