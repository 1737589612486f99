import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// One {label, value, style, url} row of the review sheet: "plain", "digits" (monospaced digits),
// "selectable" (monospaced, selectable) or "link" (opens `url` in the browser).
DetailRow {
    id: valueRow
    required property var modelData
    objectName: "row_" + modelData.label
    label: modelData.label
    Layout.fillWidth: true

    Label {
        id: valueText
        objectName: "value"
        textFormat: Text.PlainText
        readonly property string style: valueRow.modelData.style
        text: valueRow.modelData.value
        font: style === "plain" ? Theme.callout : Theme.monospacedDigits(Theme.callout)
        color: style === "selectable" ? "transparent" : style === "link" ? Theme.accent : Theme.primaryText
        maximumLineCount: 1
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignRight
        Layout.fillWidth: true
        // A selectable value is drawn by a read-only editor over the label.
        TextEdit {
            textFormat: TextEdit.PlainText
            anchors.fill: parent
            visible: valueText.style === "selectable"
            text: valueText.text
            font: valueText.font
            color: Theme.primaryText
            readOnly: true
            selectByMouse: true
            horizontalAlignment: Text.AlignRight
        }
        HoverHandler {
            enabled: valueText.style === "link"
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            enabled: valueText.style === "link"
            onTapped: DesktopServices.openUrl(valueRow.modelData.url)
        }
    }
}
