import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

// The review sheet as a review: what it finds, what it warns of, and what it offers.
Item {
    id: host
    width: 1080
    height: 720

    CleanupSheetTestCase {
        name: "CleanupReviewSheet"

        function test_checkingOffersOnlyClose() {
            WorktreeFixture.holdGit("worktree")
            const sheet = openSheet(WorktreeFixture.idOf("feature"))
            tryVerify(() => WorktreeFixture.isHoldingGit())
            compare(sheet.session.phase, "checking")
            verify(part(sheet, "checkingContent").visible)
            compare(footer(sheet), ["closeButton"])
            // Neither a click outside nor Escape closes it; Return is Close.
            mouseClick(host, 5, 5)
            keyClick(Qt.Key_Escape)
            verify(sheet.opened)
            keyClick(Qt.Key_Return)
            tryCompare(sheet, "opened", false)
            compare(AppModel.activeCleanup, null)
        }

        function test_blockedShowsTheFirstFailureAndOnlyClose() {
            const sheet = openSheet(WorktreeFixture.idOf("locked"))
            tryCompare(sheet.session, "phase", "blocked", 30000)
            verify(part(sheet, "blockedContent").visible)
            compare(part(sheet, "blockedMessage").text, "The worktree is locked: on a USB disk")
            compare(footer(sheet), ["closeButton"])
            keyClick(Qt.Key_Escape)
            verify(sheet.opened)
            keyClick(Qt.Key_Return)
            tryCompare(sheet, "opened", false)
        }

        function test_reviewOfWorkToPreserve() {
            const sheet = reviewOf("dirty")
            const review = pane(sheet)
            compare(part(sheet, "sheetTitle").text, "Preserve & Clean")
            compare(part(sheet, "sheetSubtitle").text, "project · dirty")
            compare(footer(sheet), ["cancelButton", "startButton"])
            compare(part(sheet, "startButton").Accessible.name, "Preserve & Clean")

            compare(texts(findChild(review, "warnings"), "warning").length, 1)
            const sections = [findChild(review, "foundSection"), findChild(review, "preservedSection"),
                              findChild(review, "disappearsSection")].map(s => findChild(s, "sectionTitle").text)
            compare(sections, ["1 · What Tallowmere found", "2 · What is preserved", "3 · What disappears"])
            compare(valueOf(review, "Tracked changes"), "1")
            compare(valueOf(review, "Untracked files"), "0")
            compare(valueOf(review, "Unpushed commits"), "0")
            compare(valueOf(review, "Estimated reclaim"), Format.estimatedBytes(sheet.worktree.sizeBytes))

            verify(findChild(review, "preservation").visible)
            verify(!findChild(review, "nothingToPreserve").visible)
            const preservedTo = findChild(findChild(review, "preservedTo"), "text").text
            compare(preservedTo, "Committed and pushed to " + sheet.session.recoveryBranch)
            verify(preservedTo.startsWith("Committed and pushed to tallowmere/recovery/project/"), preservedTo)
            compare(valueOf(review, "Remote"), "origin")
            compare(valueOf(review, "Base branch"), "main")

            // The pull-request toggle needs a signed-in GitHub CLI.
            const pullRequest = findChild(review, "pullRequestToggle")
            verify(!pullRequest.enabled)
            verify(findChild(review, "signInHint").visible)
            compare(findChild(review, "signInHint").text, "Sign in with the GitHub CLI to enable pull requests.")
            WorktreeFixture.setSignedIn(true)
            verify(pullRequest.enabled)
            verify(!findChild(review, "signInHint").visible)
            // Its one remote at a path names no repository: gh can take no other.
            verify(!findChild(review, "pullRequestRepository").visible)

            const untracked = findChild(review, "includeUntrackedToggle")
            verify(untracked.checked)
            mouseClick(untracked)
            verify(!sheet.session.includeUntracked)

            // The sensitive file, and what disappears with the worktree.
            const sensitive = findChild(review, "sensitiveBlock")
            verify(sensitive.visible)
            verify(findChild(sensitive, "vaultToggle").checked)
            const env = sheet.worktree.ignoredEntries.find(entry => entry.name === ".env")
            compare(texts(sensitive, "sensitive:"), ["• .env · " + "~" + Format.bytes(env.sizeBytes)])
            const disappearing = texts(findChild(review, "disappearsSection").children[1], "disappearing:")
            compare(disappearing.length, 1)
            // The listing never walks build output: its size is not made up.
            verify(disappearing[0].startsWith("• node_modules · size not measured yet · "), disappearing[0])
            verify(disappearing[0].endsWith(" · rebuilt by npm install / pnpm install / yarn"), disappearing[0])
            compare(findChild(review, "removedPath").text, sheet.worktree.path)
            compare(findChild(review, "removalNote").text.replace(/<[^>]*>/g, ""),
                    "Tallowmere removes the worktree with git worktree remove — never a forced delete.")

            // A blank message would stop the run at its commit.
            const field = findChild(review, "commitMessageField")
            compare(field.text, "chore(tallowmere): preserve worktree before cleanup")
            verify(part(sheet, "startButton").enabled)
            mouseClick(field)
            keySequence(StandardKey.SelectAll)
            keyClick(Qt.Key_Space)
            compare(sheet.session.commitMessage, " ")
            verify(!part(sheet, "startButton").enabled)
            keyClick(Qt.Key_Return)
            compare(sheet.session.phase, "review")
            keyClick(Qt.Key_A)
            verify(part(sheet, "startButton").enabled)

            // Escape cancels without asking the model for anything.
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "opened", false)
            compare(AppModel.activeCleanup, null)
        }

        // The repository the draft opens in, which then holds the preserved commits, stands beside
        // the switch, within the pane.
        function test_theDraftNamesTheRepositoryItOpensIn() {
            const id = WorktreeFixture.idOf("dirty")
            WorktreeFixture.setRemoteAddress(id, "origin", "git@github.com:team/project.git")
            WorktreeFixture.setSignedIn(true)
            const sheet = reviewOf("dirty")
            const review = pane(sheet)
            const toggle = findChild(review, "pullRequestToggle")
            const repository = findChild(review, "pullRequestRepository")
            verify(toggle.enabled)
            verify(repository.visible)
            compare(repository.text, "in team/project")
            compare(repository.textFormat, Text.PlainText)
            const where = repository.mapToItem(toggle.parent, 0, 0)
            verify(where.x >= toggle.x + toggle.width, "beside the switch")
            verify(where.y < toggle.y + toggle.height && where.y + repository.height > toggle.y, "on its line")
            verify(repository.mapToItem(review, repository.width, 0).x <= review.width)
        }

        // The worktree's names are drawn as they are: the sensitive file the review lists is
        // named whole, tags and all, so what is archived or removed reads as it is on disk.
        function test_namesFromDiskAndGitAreDrawnAsPlainText() {
            const fragment = "<b>x</b>"
            // The repository and the ignored entries: a changed branch or remote would stop the
            // preflight.
            WorktreeFixture.setRepositoryAndIgnoredNames(WorktreeFixture.idOf("dirty"), fragment)
            const sheet = reviewOf("dirty")
            compare(part(sheet, "sheetSubtitle").text, fragment + " · dirty")
            const review = pane(sheet)
            compare(texts(findChild(review, "sensitiveBlock"), "sensitive:"), ["• " + fragment + ".env · " + "~" + Format.bytes(64)])
            // The subtitle, the sensitive file and the rebuildable folder.
            compare(checkDrawnAsPlainText(sheet.contentItem, fragment), 3)
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "opened", false)
        }

        // While a blank message keeps "Preserve & Clean" disabled, the sheet says why beside the field.
        function test_aBlankCommitMessageSaysWhyTheStartIsDisabled() {
            const sheet = reviewOf("dirty")
            const review = pane(sheet)
            const hint = findChild(review, "commitMessageHint")
            verify(!hint.visible)
            mouseClick(findChild(review, "commitMessageField"))
            keySequence(StandardKey.SelectAll)
            keyClick(Qt.Key_Space)
            verify(!part(sheet, "startButton").enabled)
            verify(hint.visible)
            compare(hint.text, "Enter a commit message: the changes here are committed with it to the recovery branch.")
            keyClick(Qt.Key_A)
            verify(part(sheet, "startButton").enabled)
            verify(!hint.visible)
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "opened", false)
        }

        // Untracked files left out stay in the worktree, and git will not remove it: said before the run.
        function test_leavingUntrackedFilesOutWarnsThatTheWorktreeStays() {
            const id = WorktreeFixture.addScratchWorktree("untracked-left")
            verify(id.length > 0)
            const sheet = openSheet(id)
            tryCompare(sheet.session, "phase", "review", 30000)
            const review = pane(sheet)
            const warning = findChild(review, "untrackedWarning")
            verify(!warning.visible)
            mouseClick(findChild(review, "includeUntrackedToggle"))
            verify(!sheet.session.includeUntracked)
            verify(warning.visible)
            compare(warning.text, "Git refuses to remove a worktree that still has untracked files. With \u201cInclude untracked "
                    + "files\u201d off, the cleanup preserves the work but leaves the worktree in place.")
            mouseClick(findChild(review, "includeUntrackedToggle"))
            verify(!warning.visible)
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "opened", false)
        }

        // Without untracked files the switch warns of nothing.
        function test_noUntrackedFilesNoWarning() {
            const sheet = reviewOf("dirty")
            const review = pane(sheet)
            mouseClick(findChild(review, "includeUntrackedToggle"))
            verify(!sheet.session.includeUntracked)
            verify(!findChild(review, "untrackedWarning").visible)
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "opened", false)
        }

        function test_reviewWithNothingToPreserve() {
            const sheet = reviewOf("feature")
            const review = pane(sheet)
            verify(findChild(review, "nothingToPreserve").visible)
            compare(findChild(findChild(review, "nothingToPreserve"), "text").text,
                    "Every commit here already exists on the remote.")
            verify(!findChild(review, "preservation").visible)
            verify(!findChild(review, "includeUntrackedToggle").visible)
            verify(!findChild(review, "commitMessageField").visible)
            verify(!findChild(review, "sensitiveBlock").visible)
            verify(!findChild(review, "warnings").visible)
            compare(texts(findChild(review, "disappearsSection").children[1], "disappearing:"), [])
            verify(part(sheet, "startButton").enabled)
        }
    }
}
