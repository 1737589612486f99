import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// The selected worktree in full: who it is and how safe it is to remove, its Git state, its
// ignored local files, its remotes, three actions and the way into preserve-and-clean. Holds no
// state: the screen hands it the model's current copy of the worktree.
ScrollView {
    id: pane
    required property worktreeDetail detail
    signal preserveAndClean()

    // The last pin or unpin that could not be stored, shown while its worktree is the one shown
    // and until the next press.
    property string pinFailureID: ""
    property string pinFailure: ""
    Connections {
        target: AppModel
        function onPinChangeFailed(worktreeID, error) {
            pane.pinFailureID = worktreeID
            pane.pinFailure = error
        }
    }

    contentWidth: availableWidth
    // Shown whenever there is more than fits: the style would show it only while scrolling.
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    function weighted(font, weight) {
        const spec = { family: font.family, weight: weight }
        if (font.pointSize > 0)
            spec.pointSize = font.pointSize
        else
            spec.pixelSize = font.pixelSize
        return Qt.font(spec)
    }

    component SectionTitle: Label {
        textFormat: Text.PlainText
        font: Theme.headline
        Layout.fillWidth: true
    }

    // A label and value row; the style names how the value is set (see worktreeDetail).
    component ValueRow: DetailRow {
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
            // A value cut short shows its ellipsis, not an editor's clipped text.
            readonly property bool drawnByEditor: style === "selectable" && !truncated
            text: valueRow.modelData.value
            font: style === "plain" ? Theme.callout : Theme.monospacedDigits(Theme.callout)
            color: drawnByEditor ? "transparent" : Theme.primaryText
            // A value wider than the row leaves is cut, a name in the middle, never drawn on.
            elide: style === "middle" ? Text.ElideMiddle : Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignRight
            // An elided label reports its elided width: the metrics give the whole one.
            Layout.preferredWidth: Math.ceil(valueMetrics.advanceWidth) + 1
            Layout.maximumWidth: Layout.preferredWidth
            Layout.fillWidth: true
            TextMetrics {
                id: valueMetrics
                font: valueText.font
                text: valueText.text
            }
            // A selectable value is drawn by a read-only editor over the label.
            TextEdit {
                textFormat: TextEdit.PlainText
                anchors.fill: parent
                visible: valueText.drawnByEditor
                text: valueText.text
                font: valueText.font
                color: Theme.primaryText
                readOnly: true
                selectByMouse: true
                horizontalAlignment: Text.AlignRight
                clip: true
            }
        }
    }

    ColumnLayout {
        width: pane.availableWidth - 40
        x: 20
        y: 20
        spacing: 18

        // Header.
        ColumnLayout {
            spacing: 8
            Layout.fillWidth: true
            Label {
                objectName: "detailRepository"
                textFormat: Text.PlainText
                text: pane.detail.repositoryName
                font: pane.weighted(Theme.title3, Font.DemiBold)
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            TextEdit {
                objectName: "detailPath"
                textFormat: TextEdit.PlainText
                text: pane.detail.path
                readOnly: true
                selectByMouse: true
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.WrapAnywhere
                clip: true
                Layout.fillWidth: true
                Layout.maximumHeight: pathMetrics.lineSpacing * 3
                FontMetrics {
                    id: pathMetrics
                    font: Theme.callout
                }
            }
            StatusBadge {
                objectName: "detailBadge"
                title: Format.dispositionTitle(pane.detail.disposition)
                symbolName: Format.dispositionSymbol(pane.detail.disposition)
                tint: Theme.dispositionTint(pane.detail.disposition)
            }
            Label {
                objectName: "detailExplanation"
                textFormat: Text.PlainText
                text: pane.detail.explanation
                font: Theme.callout
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            RowLayout {
                objectName: "detailActivity"
                visible: pane.detail.activityReason.length > 0
                spacing: 6
                Layout.fillWidth: true
                SymbolIcon {
                    symbolName: "person.fill.checkmark"
                    color: Theme.secondaryText
                    size: 14
                    Layout.alignment: Qt.AlignTop
                }
                Label {
                    textFormat: Text.PlainText
                    text: pane.detail.activityReason
                    font: Theme.callout
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            RowLayout {
                objectName: "detailUncompared"
                visible: pane.detail.uncomparedNote.length > 0
                spacing: 6
                Layout.fillWidth: true
                SymbolIcon {
                    symbolName: "questionmark.circle"
                    color: Theme.secondaryText
                    size: 14
                    Layout.alignment: Qt.AlignTop
                }
                Label {
                    objectName: "detailUncomparedText"
                    textFormat: Text.PlainText
                    text: pane.detail.uncomparedNote
                    font: Theme.callout
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            RowLayout {
                objectName: "detailInspectionError"
                visible: pane.detail.inspectionError.length > 0
                spacing: 6
                Layout.fillWidth: true
                SymbolIcon {
                    symbolName: "exclamationmark.triangle"
                    color: Theme.secondaryText
                    size: 14
                    Layout.alignment: Qt.AlignTop
                }
                Label {
                    objectName: "detailInspectionErrorText"
                    textFormat: Text.PlainText
                    text: pane.detail.inspectionError
                    font: Theme.callout
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        // Git state.
        ColumnLayout {
            objectName: "gitState"
            spacing: 6
            Layout.fillWidth: true
            SectionTitle { text: "Git state" }
            Repeater {
                model: pane.detail.gitStateRows
                delegate: ValueRow {}
            }
        }

        // Ignored local files.
        ColumnLayout {
            objectName: "ignoredFiles"
            visible: pane.detail.ignoredEntries.length > 0
            spacing: 6
            Layout.fillWidth: true
            SectionTitle { text: "Ignored local files" }
            Label {
                textFormat: Text.PlainText
                text: "Removing the worktree deletes these too. They are not in Git."
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Repeater {
                model: pane.detail.ignoredEntries
                delegate: ColumnLayout {
                    id: entry
                    required property var modelData
                    objectName: "ignored_" + modelData.id
                    spacing: 2
                    Layout.fillWidth: true
                    RowLayout {
                        spacing: 6
                        Layout.fillWidth: true
                        SymbolIcon {
                            symbolName: entry.modelData.isDirectory ? "folder" : "doc"
                            color: Theme.secondaryText
                            size: 14
                        }
                        Label {
                            id: ignoredName
                            objectName: "ignoredName"
                            textFormat: Text.PlainText
                            text: entry.modelData.name
                            font: Theme.monospacedDigits(Theme.callout)
                            elide: Text.ElideMiddle
                            Layout.preferredWidth: Math.ceil(nameMetrics.advanceWidth) + 1
                            Layout.maximumWidth: Layout.preferredWidth
                            Layout.fillWidth: true
                            TextMetrics {
                                id: nameMetrics
                                font: ignoredName.font
                                text: ignoredName.text
                            }
                        }
                        Item {
                            Layout.fillWidth: true
                            Layout.minimumWidth: 12
                        }
                        Label {
                            objectName: "ignoredClass"
                            textFormat: Text.PlainText
                            text: entry.modelData.classTitle
                            font: Theme.caption
                            color: Theme.secondaryText
                        }
                        Label {
                            objectName: "ignoredSize"
                            textFormat: Text.PlainText
                            text: entry.modelData.sizeText
                            font: Theme.monospacedDigits(Theme.callout)
                            color: Theme.secondaryText
                        }
                    }
                    Label {
                        objectName: "ignoredHint"
                        textFormat: Text.PlainText
                        visible: entry.modelData.hint.length > 0
                        text: entry.modelData.hint
                        font: Theme.caption
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
        }

        // Remote.
        ColumnLayout {
            objectName: "remoteState"
            spacing: 6
            Layout.fillWidth: true
            SectionTitle { text: "Remote" }
            Label {
                objectName: "noRemote"
                textFormat: Text.PlainText
                visible: !pane.detail.hasRemotes
                text: "This repository has no remote, so nothing here can be preserved by pushing."
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Repeater {
                model: pane.detail.remoteRows
                delegate: ValueRow {}
            }
            DetailRow {
                objectName: "row_Pull request"
                visible: pane.detail.pullRequestTitle.length > 0
                label: "Pull request"
                Layout.fillWidth: true
                AbstractButton {
                    objectName: "pullRequestLink"
                    text: pane.detail.pullRequestTitle
                    Accessible.role: Accessible.Link
                    contentItem: Label {
                        textFormat: Text.PlainText
                        text: parent.text
                        font.underline: true
                        color: Theme.accent
                    }
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                    onClicked: DesktopServices.openUrl(pane.detail.pullRequestUrl)
                }
            }
        }

        // Open.
        ColumnLayout {
            objectName: "actions"
            spacing: 6
            Layout.fillWidth: true
            SectionTitle { text: "Open" }
            // The buttons go on as many lines as a narrow pane needs.
            Flow {
                spacing: 5
                Layout.fillWidth: true
                Button {
                    objectName: "revealButton"
                    text: "Show in Files"
                    onClicked: DesktopServices.reveal([pane.detail.path])
                }
                Button {
                    objectName: "terminalButton"
                    text: "Open in Terminal"
                    onClicked: DesktopServices.openTerminal(pane.detail.path)
                }
                Button {
                    objectName: "pinButton"
                    text: pane.detail.pinTitle
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Pinned worktrees are never cleaned automatically"
                    onClicked: {
                        pane.pinFailureID = ""
                        AppModel.togglePin(pane.detail.id)
                    }
                }
            }
            SymbolLabel {
                objectName: "pinFailure"
                visible: pane.pinFailureID.length > 0 && pane.pinFailureID === pane.detail.id
                text: (pane.detail.isPinned ? "Could not unpin this worktree: " : "Could not pin this worktree: ")
                    + pane.pinFailure
                symbolName: "exclamationmark.triangle"
                tint: Theme.orange
                font: Theme.callout
                Layout.fillWidth: true
            }
        }

        // Cleanup.
        Control {
            objectName: "cleanupBox"
            padding: 14
            Layout.fillWidth: true
            Layout.bottomMargin: 40

            background: Rectangle {
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: Theme.separator
            }

            contentItem: ColumnLayout {
                spacing: 8
                SectionTitle { text: "Cleanup" }
                RowLayout {
                    objectName: "cleanupStop"
                    visible: pane.detail.cleanupKind !== "preserve"
                    spacing: 6
                    Layout.fillWidth: true
                    SymbolIcon {
                        objectName: "cleanupSymbol"
                        symbolName: ["inProgress", "review"].includes(pane.detail.cleanupKind) ? "hand.raised" : "lock"
                        color: Theme.secondaryText
                        size: 14
                        Layout.alignment: Qt.AlignTop
                    }
                    Label {
                        objectName: "cleanupStopText"
                        textFormat: Text.PlainText
                        text: pane.detail.cleanupNote
                        font: Theme.callout
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Repeater {
                    model: pane.detail.cleanupKind === "review" ? pane.detail.reviewReasons : []
                    delegate: Label {
                        required property string modelData
                        objectName: "reviewReason"
                        textFormat: Text.PlainText
                        text: modelData
                        font: Theme.callout
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Label {
                    objectName: "cleanupNote"
                    textFormat: Text.PlainText
                    visible: pane.detail.cleanupKind === "preserve"
                    text: pane.detail.cleanupNote
                    font: Theme.callout
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "preserveAndCleanButton"
                    visible: pane.detail.cleanupKind === "preserve"
                    enabled: pane.detail.canPreserveAndClean
                    text: "Preserve && Clean…"
                    onClicked: pane.preserveAndClean()
                }
                Label {
                    objectName: "unpinNote"
                    textFormat: Text.PlainText
                    visible: pane.detail.cleanupKind === "preserve" && pane.detail.isPinned
                    text: "Unpin this worktree to clean it."
                    font: Theme.caption
                    color: Theme.secondaryText
                }
            }
        }
    }
}
