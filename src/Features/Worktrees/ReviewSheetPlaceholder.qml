import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// Stands in for the cleanup review sheet: shows which worktree the review is for, and closes.
Dialog {
    id: sheet
    required property worktree worktree

    objectName: "reviewSheet"
    title: "Preserve & Clean"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 460
    standardButtons: Dialog.Close

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Label {
            objectName: "reviewSheetRepository"
            text: sheet.worktree.repositoryName
            font: Theme.headline
        }
        Label {
            objectName: "reviewSheetPath"
            text: sheet.worktree.path
            font: Theme.callout
            color: Theme.secondaryText
            wrapMode: Text.WrapAnywhere
            Layout.fillWidth: true
        }
        Label {
            text: "The review of this cleanup is not available yet."
            font: Theme.callout
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
