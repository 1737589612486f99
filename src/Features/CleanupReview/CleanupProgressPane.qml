import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The checklist of the running cleanup, ticked off from the stage the model reports.
ColumnLayout {
    id: pane
    required property CleanupReviewSession session

    objectName: "progressPane"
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

            SymbolIcon {
                objectName: "stageSymbol"
                symbolName: stageRow.rowState === "done" ? "checkmark.circle.fill"
                    : stageRow.rowState === "inProgress" ? "circle.dotted" : "circle"
                color: stageRow.rowState === "done" ? Theme.accent : Theme.secondaryText
                size: 16
            }
            Label {
                objectName: "stageTitle"
                textFormat: Text.PlainText
                text: stageRow.modelData.title
                font: Theme.callout
                color: stageRow.rowState === "pending" ? Theme.secondaryText : Theme.primaryText
                Accessible.ignored: true
            }
            Label {
                objectName: "stageDetail"
                textFormat: Text.PlainText
                visible: text.length > 0
                text: stageRow.modelData.detail
                font: Theme.caption
                color: Theme.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.ignored: true
            }
            Item {
                visible: stageRow.modelData.detail.length === 0
                Layout.fillWidth: true
            }
        }
    }
    Item {
        Layout.fillHeight: true
    }
}
