import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// Whether git and gh are usable, the one command that makes each usable when it is not, the two
// path overrides, and a recheck. The integrations are checked each time the pane is shown; a path
// edit takes effect at the next check.
ScrollView {
    id: view
    readonly property var github: AppModel.githubStatus

    contentWidth: availableWidth
    contentHeight: page.implicitHeight + 40

    Component.onCompleted: AppModel.refreshIntegrations()

    ColumnLayout {
        id: page
        x: 20
        y: 20
        width: view.availableWidth - 40
        spacing: 18

        FormSection {
            objectName: "gitSection"
            title: "Git"
            Layout.fillWidth: true

            // A new row each time the state changes, so a copied command reads "Copy" again.
            Loader {
                objectName: "gitState"
                sourceComponent: AppModel.gitStatusMessage !== null ? gitMissing : gitAvailable
                Layout.fillWidth: true
            }
            LabeledRow {
                label: "Custom git path"
                PathField {
                    objectName: "gitPathField"
                    Accessible.name: "Custom git path"
                    placeholderText: "/usr/bin/git"
                    value: AppModel.settings.gitPathOverride
                    onEdited: path => AppModel.settings.gitPathOverride = path
                }
            }
        }

        FormSection {
            objectName: "githubSection"
            title: "GitHub CLI"
            Layout.fillWidth: true

            Loader {
                objectName: "githubState"
                sourceComponent: !view.github.isInstalled ? ghMissing
                                 : view.github.authenticatedHosts.length === 0 ? ghSignedOut : ghSignedIn
                Layout.fillWidth: true
            }
            LabeledRow {
                objectName: "ghVersionRow"
                visible: view.github.version !== null
                label: "Version"
                Label {
                    objectName: "ghVersion"
                    textFormat: Text.PlainText
                    text: view.github.version ?? ""
                    color: Theme.secondaryText
                }
            }
            LabeledRow {
                objectName: "ghPathRow"
                visible: view.github.executablePath !== null
                label: "Path"
                Label {
                    objectName: "ghPath"
                    textFormat: Text.PlainText
                    text: view.github.executablePath ?? ""
                    color: Theme.secondaryText
                    font.family: Theme.monospaceFamily
                    elide: Text.ElideMiddle
                    Layout.maximumWidth: Math.max(120, page.width - 160)
                }
            }
            LabeledRow {
                label: "Custom gh path"
                PathField {
                    objectName: "ghPathField"
                    Accessible.name: "Custom gh path"
                    placeholderText: "/usr/bin/gh"
                    value: AppModel.settings.gitHubCLIPathOverride
                    onEdited: path => AppModel.settings.gitHubCLIPathOverride = path
                }
            }
            Label {
                objectName: "ghPrivacy"
                textFormat: Text.PlainText
                text: "Tallowmere uses your existing GitHub CLI session. It never reads or stores your token."
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        FormSection {
            Layout.fillWidth: true
            Button {
                objectName: "recheckButton"
                text: "Recheck integrations"
                onClicked: AppModel.refreshIntegrations()
            }
        }
    }

    Component {
        id: gitMissing
        ColumnLayout {
            spacing: 8
            SymbolLabel {
                objectName: "gitStatus"
                text: AppModel.gitStatusMessage ?? ""
                symbolName: "exclamationmark.triangle"
                tint: Theme.orange
                Layout.fillWidth: true
            }
            CopyableCommand { objectName: "gitCommand"; command: IntegrationCommands.installGit }
        }
    }
    Component {
        id: gitAvailable
        SymbolLabel {
            objectName: "gitStatus"
            text: "Git is available"
            symbolName: "checkmark.circle"
            tint: Theme.green
        }
    }
    Component {
        id: ghMissing
        ColumnLayout {
            spacing: 8
            SymbolLabel {
                objectName: "githubStatus"
                text: "gh was not found"
                symbolName: "exclamationmark.triangle"
                tint: Theme.orange
                Layout.fillWidth: true
            }
            Label {
                objectName: "ghExplanation"
                textFormat: Text.PlainText
                text: "Pull-request lookup and draft pull requests need the GitHub CLI. Everything else works without it."
                font: Theme.callout
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            CopyableCommand { objectName: "githubCommand"; command: IntegrationCommands.installGitHubCLI }
        }
    }
    Component {
        id: ghSignedOut
        ColumnLayout {
            spacing: 8
            SymbolLabel {
                objectName: "githubStatus"
                text: "gh is installed but not signed in"
                symbolName: "person.crop.circle.badge.exclamationmark"
                tint: Theme.orange
                Layout.fillWidth: true
            }
            CopyableCommand { objectName: "githubCommand"; command: IntegrationCommands.signIn }
        }
    }
    Component {
        id: ghSignedIn
        SymbolLabel {
            objectName: "githubStatus"
            text: IntegrationCommands.signedIn(view.github.authenticatedHosts)
            symbolName: "checkmark.circle"
            tint: Theme.green
        }
    }
}
