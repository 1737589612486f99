import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The checklist of the running cleanup, ticked off from the stage the model reports. A stage's
// detail (which remote is asked, what a stalled push waits on) is read whole: it wraps beside the
// title, an address longer than the line breaks where it must, and the pane scrolls in a small
// window.
ScrollView {
    id: pane
    required property CleanupReviewSession session

    objectName: "progressPane"
    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 40
    // Shown whenever there is more than fits: the style would show it only while scrolling.
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    ColumnLayout {
        id: column
        width: pane.availableWidth - 40
        x: 20
        y: 20
        spacing: 12

        Label {
            textFormat: Text.PlainText
            text: "Preservation happens first. Removal only runs after the remote copy is verified."
            font: Theme.callout
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Repeater {
            model: pane.session.stageRows
            delegate: RowLayout {
                id: stageRow
                required property var modelData
                readonly property string rowState: modelData.state
                objectName: "stage_" + modelData.stage
                spacing: 8
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.title
                Accessible.description: modelData.accessibilityValue

                // The symbol and the title share the first line, centred on each other, however
                // many lines the detail takes.
                SymbolIcon {
                    id: stageSymbol
                    objectName: "stageSymbol"
                    // A stage the run went past without doing it is not ticked off.
                    symbolName: stageRow.rowState === "done" ? "checkmark.circle.fill"
                        : stageRow.rowState === "inProgress" ? "circle.dotted"
                        : stageRow.rowState === "skipped" ? "minus" : "circle"
                    color: stageRow.rowState === "done" ? Theme.accent : Theme.secondaryText
                    size: 16
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: Math.max(0, (stageTitle.contentHeight - size) / 2)
                }
                Label {
                    id: stageTitle
                    objectName: "stageTitle"
                    textFormat: Text.PlainText
                    text: stageRow.modelData.title
                    font: Theme.callout
                    color: stageRow.rowState === "pending" || stageRow.rowState === "skipped" ? Theme.secondaryText
                        : Theme.primaryText
                    topPadding: Math.max(0, (stageSymbol.size - contentHeight) / 2)
                    bottomPadding: topPadding
                    Layout.alignment: Qt.AlignTop
                    Accessible.ignored: true
                }
                Label {
                    objectName: "stageDetail"
                    textFormat: Text.PlainText
                    visible: text.length > 0
                    text: stageRow.modelData.detail
                    font: Theme.caption
                    color: Theme.secondaryText
                    // At word boundaries, and within a word (an address) longer than the line.
                    wrapMode: Text.Wrap
                    // Its first line sits on the title's baseline.
                    topPadding: Math.max(0, stageTitle.baselineOffset - detailMetrics.ascent)
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    Accessible.ignored: true
                    FontMetrics {
                        id: detailMetrics
                        font: Theme.caption
                    }
                }
                Item {
                    visible: stageRow.modelData.detail.length === 0
                    Layout.fillWidth: true
                }
            }
        }
    }
}
