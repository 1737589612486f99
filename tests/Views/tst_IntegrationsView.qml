import QtQuick
import QtTest
import Tallowmere
import TallowmereTesting

Item {
    id: host
    width: 900
    height: 1000

    Component {
        id: viewComponent
        IntegrationsView { anchors.fill: parent }
    }

    SignalSpy {
        id: configurations
        target: AppModel
        signalName: "gitServicesChanged"
    }

    ViewTestCase {
        name: "IntegrationsView"

        function init() {
            failOnWarnings()
            SettingsFixture.reset()
            DesktopServices.clear()
        }
        function cleanup() {
            SettingsFixture.reset()
        }

        // Shows the pane, whose appearance checks the integrations, and waits for that check.
        function showPane(ready) {
            const view = createTemporaryObject(viewComponent, host)
            // Its first frame first: once the check has finished and been drawn, no frame may come.
            waitForRendering(view)
            tryVerify(ready, 20000)
            return view
        }

        function githubLine(view) {
            return findChild(view, "githubStatus")
        }

        function test_gitFoundGhMissing() {
            const view = showPane(() => AppModel.gitStatusMessage === null)
            compare(findChild(view, "gitStatus").text, "Git is available")
            compare(findChild(view, "gitStatus").symbolName, "checkmark.circle")
            compare(findChild(view, "gitCommand"), null)
            compare(githubLine(view).text, "gh was not found")
            compare(githubLine(view).symbolName, "exclamationmark.triangle")
            compare(findChild(view, "ghExplanation").text,
                    "Pull-request lookup and draft pull requests need the GitHub CLI. Everything else works without it.")
            compare(findChild(findChild(view, "githubCommand"), "commandText").text, "sudo apt install gh")
            verify(!findChild(view, "ghVersionRow").visible)
            verify(!findChild(view, "ghPathRow").visible)
            compare(findChild(view, "ghPrivacy").text,
                    "Tallowmere uses your existing GitHub CLI session. It never reads or stores your token.")
            compare(findChild(view, "gitPathField").placeholderText, "/usr/bin/git")
            compare(findChild(view, "ghPathField").placeholderText, "/usr/bin/gh")
            compare(findChild(view, "recheckButton").text, "Recheck integrations")
            compare(findChild(view, "gitSection").title, "Git")
            compare(findChild(view, "githubSection").title, "GitHub CLI")
        }

        function test_signedOutShowsTheSignInCommandVersionAndPath() {
            SettingsFixture.useGitHubCLI("signedOut", [])
            const view = showPane(() => AppModel.githubStatus.isInstalled)
            compare(githubLine(view).text, "gh is installed but not signed in")
            compare(githubLine(view).symbolName, "person.crop.circle.badge.exclamationmark")
            compare(findChild(findChild(view, "githubCommand"), "commandText").text, "gh auth login --hostname github.com")
            verify(findChild(view, "ghVersionRow").visible)
            compare(findChild(view, "ghVersion").text, AppModel.githubStatus.version)
            verify(findChild(view, "ghPathRow").visible)
            compare(findChild(view, "ghPath").text, SettingsFixture.gitHubCLIPath())
        }

        function test_signedInToTwoHostsInOrder() {
            SettingsFixture.useGitHubCLI("signedIn", ["github.com", "git.example.com"])
            const view = showPane(() => AppModel.githubStatus.authenticatedHosts.length === 2)
            compare(githubLine(view).text, "Signed in to github.com, git.example.com")
            compare(githubLine(view).symbolName, "checkmark.circle")
            compare(findChild(view, "githubCommand"), null)
        }

        function test_aGhThatCannotRunIsNotFoundButShowsItsPath() {
            SettingsFixture.useGitHubCLI("broken", [])
            const view = showPane(() => AppModel.githubStatus.executablePath === SettingsFixture.gitHubCLIPath())
            compare(githubLine(view).text, "gh was not found")
            verify(findChild(view, "ghPathRow").visible)
            verify(!findChild(view, "ghVersionRow").visible)
        }

        function test_withoutGitGhStaysUnavailableEvenWhenInstalled() {
            verify(SettingsFixture.recheckIntegrations())
            SettingsFixture.setGitMissing(true)
            SettingsFixture.useGitHubCLI("signedIn", ["github.com"])
            const view = showPane(() => AppModel.gitStatusMessage !== null)
            verify(SettingsFixture.recheckIntegrations())
            compare(findChild(view, "gitStatus").text, AppModel.gitStatusMessage)
            compare(findChild(view, "gitStatus").symbolName, "exclamationmark.triangle")
            compare(findChild(findChild(view, "gitCommand"), "commandText").text, "sudo apt install git")
            compare(githubLine(view).text, "gh was not found")
            verify(!AppModel.githubStatus.isInstalled)
        }

        function test_copyIsStickyForTheRowsLife() {
            const view = showPane(() => AppModel.gitStatusMessage === null && !AppModel.githubStatus.isInstalled)
            const command = findChild(view, "githubCommand")
            const copy = findChild(command, "copyButton")
            compare(copy.text, "Copy")
            mouseClick(copy)
            compare(copy.text, "Copied")
            mouseClick(copy)
            compare(copy.text, "Copied")
            compare(DesktopServices.calls, ["copyText sudo apt install gh", "copyText sudo apt install gh"])
            // Leaving the state and coming back makes a new row.
            SettingsFixture.useGitHubCLI("signedOut", [])
            verify(SettingsFixture.recheckIntegrations())
            compare(githubLine(view).text, "gh is installed but not signed in")
            SettingsFixture.useGitHubCLI("missing", [])
            verify(SettingsFixture.recheckIntegrations())
            compare(findChild(findChild(view, "githubCommand"), "copyButton").text, "Copy")
        }

        function test_pathFieldsEditTheOverridesWithoutACheck() {
            // The pane's own check configures git once; it must be over before the typing starts.
            configurations.clear()
            const view = showPane(() => configurations.count > 0 && AppModel.gitStatusMessage === null)
            ViewFixture.settle()
            const field = findChild(view, "gitPathField")
            compare(field.text, "")
            // Absent: no override stored.
            verify(AppModel.settings.gitPathOverride == null)
            configurations.clear()
            field.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            compare(AppModel.settings.gitPathOverride, "  ")
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            verify(AppModel.settings.gitPathOverride == null)
            keySequence("/")
            keySequence("x")
            compare(AppModel.settings.gitPathOverride, "/x")
            // No check ran while typing.
            wait(50)
            compare(configurations.count, 0)
            AppModel.settings.gitHubCLIPathOverride = "/usr/local/bin/gh"
            compare(findChild(view, "ghPathField").text, "/usr/local/bin/gh")
        }

        function test_recheckRunsTheCheckAgain() {
            const view = showPane(() => AppModel.gitStatusMessage === null)
            SettingsFixture.useGitHubCLI("signedIn", ["github.com"])
            compare(githubLine(view).text, "gh was not found")
            mouseClick(findChild(view, "recheckButton"))
            tryVerify(() => githubLine(view).text === "Signed in to github.com", 20000)
        }
    }
}
