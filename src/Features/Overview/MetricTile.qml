import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A key figure: a titled value with a caption, read as "<title>: <value>, <caption>".
// An item rather than a control: a control reports its own accessible role, not the one set here.
Item {
    id: tile
    required property string title
    required property string value
    required property string caption
    required property string symbolName

    property real padding: 12
    implicitWidth: content.implicitWidth + 2 * padding
    implicitHeight: content.implicitHeight + 2 * padding
    baselineOffset: padding + content.baselineOffset
    Accessible.role: Accessible.StaticText
    Accessible.name: DashboardText.metricAccessibility(title, value, caption)

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.secondaryBackground
        border.width: 1
        border.color: Theme.faded(Theme.separator, 0.6)
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: tile.padding
        spacing: 4
        RowLayout {
            spacing: 4
            SymbolIcon {
                symbolName: tile.symbolName
                color: Theme.secondaryText
                size: 13
            }
            Label {
                objectName: "metricTitle"
                textFormat: Text.PlainText
                text: tile.title
                font: Theme.captionMedium
                color: Theme.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.ignored: true
            }
        }
        Label {
            id: valueLabel
            objectName: "metricValue"
            textFormat: Text.PlainText
            readonly property font fullFont: Theme.monospacedDigits(Theme.title2Semibold)
            text: tile.value
            font: fullFont
            maximumLineCount: 1
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: Math.max(1, fullFont.pointSize * 0.7)
            minimumPixelSize: Math.max(1, fullFont.pixelSize * 0.7)
            elide: Text.ElideRight
            Layout.fillWidth: true
            Accessible.ignored: true
        }
        Label {
            objectName: "metricCaption"
            textFormat: Text.PlainText
            text: tile.caption
            font: Theme.caption
            color: Theme.secondaryText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            Layout.fillWidth: true
            Accessible.ignored: true
        }
    }
}
