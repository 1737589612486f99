import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// What the worktree holds, what the cleanup preserves and what disappears, with the four choices
// the user may change before starting. Every fact is the worktree's as it was handed to the sheet.
ScrollView {
    id: pane
    required property CleanupReviewSession session

    objectName: "reviewPane"
    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 40
    // Shown whenever there is more than fits: the style would show it only while scrolling.
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    ColumnLayout {
        id: column
        width: pane.availableWidth - 40
        x: 20
        y: 20
        spacing: 18

        ColumnLayout {
            objectName: "warnings"
            visible: pane.session.warnings.length > 0
            spacing: 4
            Layout.fillWidth: true
            Repeater {
                model: pane.session.warnings
                delegate: CleanupSymbolLabel {
                    required property string modelData
                    objectName: "warning"
                    text: modelData
                    symbolName: "exclamationmark.triangle"
                    symbolColor: Theme.orange
                }
            }
        }

        CleanupSection {
            objectName: "foundSection"
            title: "1 · What Tallowmere found"
            Repeater {
                model: pane.session.foundRows
                delegate: CleanupValueRow {}
            }
        }

        CleanupSection {
            objectName: "preservedSection"
            title: "2 · What is preserved"

            ColumnLayout {
                objectName: "preservation"
                visible: pane.session.requiresPreservation
                spacing: 6
                Layout.fillWidth: true

                CleanupSymbolLabel {
                    objectName: "preservedTo"
                    text: "Committed and pushed to " + pane.session.recoveryBranch
                    symbolName: "arrow.up.doc"
                }
                Repeater {
                    objectName: "committedUntrackedLines"
                    model: pane.session.committedUntrackedLines
                    delegate: Label {
                        textFormat: Text.PlainText
                        required property var modelData
                        objectName: "committed:" + modelData.id
                        text: modelData.text
                        font: Theme.monospacedDigits(Theme.callout)
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                DetailRow {
                    objectName: "row_Remote"
                    visible: pane.session.remoteName.length > 0
                    label: "Remote"
                    Layout.fillWidth: true
                    Label {
                        objectName: "value"
                        textFormat: Text.PlainText
                        text: pane.session.remoteName
                        font: Theme.monospacedDigits(Theme.callout)
                    }
                }
                DetailRow {
                    objectName: "row_Base branch"
                    visible: pane.session.resolvedBaseBranch.length > 0
                    label: "Base branch"
                    Layout.fillWidth: true
                    Label {
                        objectName: "value"
                        textFormat: Text.PlainText
                        text: pane.session.resolvedBaseBranch
                        font: Theme.monospacedDigits(Theme.callout)
                    }
                }
                Switch {
                    objectName: "includeUntrackedToggle"
                    text: "Include untracked files"
                    checked: pane.session.includeUntracked
                    onToggled: pane.session.includeUntracked = checked
                }
                SymbolLabel {
                    objectName: "untrackedWarning"
                    visible: pane.session.untrackedWarning.length > 0
                    text: pane.session.untrackedWarning
                    symbolName: "exclamationmark.triangle"
                    tint: Theme.orange
                    font: Theme.callout
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    // Without a base branch, or where one is withheld, the run opens none (the warnings say why).
                    Switch {
                        objectName: "pullRequestToggle"
                        text: "Open a draft pull request"
                        enabled: AppModel.githubStatus.isAuthenticated && pane.session.pullRequestOffered
                        checked: pane.session.createPullRequest && pane.session.pullRequestOffered
                        onToggled: pane.session.createPullRequest = checked
                    }
                    // The repository that gets the draft holds the preserved commits too.
                    Label {
                        objectName: "pullRequestRepository"
                        visible: pane.session.pullRequestRepository.length > 0
                        textFormat: Text.PlainText
                        text: "in " + pane.session.pullRequestRepository
                        font: Theme.monospacedDigits(Theme.callout)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Label {
                    objectName: "signInHint"
                    textFormat: Text.PlainText
                    visible: !AppModel.githubStatus.isAuthenticated
                    text: "Sign in with the GitHub CLI to enable pull requests."
                    font: Theme.caption
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Label {
                        textFormat: Text.PlainText
                        text: "Commit message"
                        font: Theme.callout
                    }
                    TextField {
                        objectName: "commitMessageField"
                        placeholderText: "Commit message"
                        text: pane.session.commitMessage
                        onTextEdited: pane.session.commitMessage = text
                        Accessible.name: "Commit message"
                        Accessible.description: pane.session.commitMessageHint
                        Layout.fillWidth: true
                    }
                }
                Label {
                    objectName: "commitMessageHint"
                    textFormat: Text.PlainText
                    visible: pane.session.commitMessageHint.length > 0
                    text: pane.session.commitMessageHint
                    font: Theme.caption
                    color: Theme.orange
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            CleanupSymbolLabel {
                objectName: "nothingToPreserve"
                visible: !pane.session.requiresPreservation
                text: pane.session.remoteCopyText
                symbolName: pane.session.pushesUnconfirmedCommit ? "arrow.up.doc" : "cloud"
            }

            ColumnLayout {
                objectName: "sensitiveBlock"
                visible: pane.session.sensitiveLines.length > 0
                spacing: 6
                Layout.fillWidth: true

                Rectangle {
                    color: Theme.separator
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                }
                Label {
                    objectName: "sensitiveHeading"
                    textFormat: Text.PlainText
                    text: pane.session.sensitiveHeading
                    font: Theme.callout
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Switch {
                    objectName: "vaultToggle"
                    text: "Copy them to the Recovery Vault instead"
                    checked: pane.session.includeSensitiveInVault
                    onToggled: pane.session.includeSensitiveInVault = checked
                }
                // Where the preservation options are not shown, the warning stands by the toggle
                // that keeps untracked files here.
                SymbolLabel {
                    objectName: "sensitiveUntrackedWarning"
                    visible: !pane.session.requiresPreservation && pane.session.untrackedWarning.length > 0
                    text: pane.session.untrackedWarning
                    symbolName: "exclamationmark.triangle"
                    tint: Theme.orange
                    font: Theme.callout
                    Layout.fillWidth: true
                }
                Repeater {
                    objectName: "sensitiveLines"
                    model: pane.session.sensitiveLines
                    delegate: Label {
                        textFormat: Text.PlainText
                        required property var modelData
                        objectName: "sensitive:" + modelData.id
                        text: modelData.text
                        font: Theme.monospacedDigits(Theme.callout)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
        }

        CleanupSection {
            objectName: "disappearsSection"
            title: "3 · What disappears"

            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                SymbolIcon {
                    symbolName: "folder.badge.minus"
                    color: Theme.secondaryText
                    size: 16
                    Layout.alignment: Qt.AlignTop
                }
                TextEdit {
                    objectName: "removedPath"
                    textFormat: TextEdit.PlainText
                    text: pane.session.worktree.path
                    readOnly: true
                    selectByMouse: true
                    font: Theme.callout
                    color: Theme.primaryText
                    wrapMode: Text.WrapAnywhere
                    Layout.fillWidth: true
                }
            }
            Repeater {
                objectName: "disappearingLines"
                model: pane.session.disappearingLines
                delegate: Label {
                    textFormat: Text.PlainText
                    required property var modelData
                    objectName: "disappearing:" + modelData.id
                    text: modelData.text
                    font: Theme.callout
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Label {
                objectName: "removalNote"
                text: "Tallowmere removes the worktree with <font face=\"" + Theme.monospaceFamily
                    + "\">git worktree remove</font> — never a forced delete."
                textFormat: Text.StyledText
                font: Theme.caption
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
}
