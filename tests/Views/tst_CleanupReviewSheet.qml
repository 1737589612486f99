import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

Item {
    id: host
    width: 1080
    height: 720

    Component {
        id: sheetComponent
        CleanupReviewSheet {}
    }

    ViewTestCase {
        name: "CleanupReviewSheet"

        function initTestCase() {
            verify(WorktreeFixture.loadRepositories())
        }
        function cleanupTestCase() {
            WorktreeFixture.restore()
        }
        function init() {
            failOnWarnings()
            DesktopServices.clear()
            WorktreeFixture.reset()
            WorktreeFixture.setClockAfterFiles()
        }
        function cleanup() {
            WorktreeFixture.reset()
        }

        function openSheet(id) {
            const sheet = createTemporaryObject(sheetComponent, host, { worktree: WorktreeFixture.worktreeValue(id) })
            verify(sheet !== null)
            compare(sheet.worktree.id, id)
            sheet.open()
            tryCompare(sheet, "opened", true)
            return sheet
        }
        function reviewOf(name) {
            const sheet = openSheet(WorktreeFixture.idOf(name))
            tryCompare(sheet.session, "phase", "review", 30000)
            return sheet
        }
        function part(sheet, name) {
            const found = findChild(sheet.contentItem, name)
            verify(found !== null, name)
            return found
        }
        function pane(sheet) {
            return findChild(sheet.contentItem, "reviewLoader").item
        }
        // The value of a detail row of the review or receipt, or null when the row is not shown.
        function valueOf(item, label) {
            const row = findChild(item, "row_" + label)
            return row !== null && row.visible ? findChild(row, "value").text : null
        }
        function footer(sheet) {
            return ["copySummaryButton", "cancelButton", "startButton", "runningCaution", "closeButton"]
                .filter(name => part(sheet, name).visible)
        }
        // The window made that size, as the user resizes it: the sheet takes its size from it.
        function resizeWindow(width, height) {
            const window = host.Window.window
            window.width = width
            window.height = height
            host.width = width
            host.height = height
        }
        function texts(item, prefix) {
            const shown = []
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName.startsWith(prefix) && child.visible)
                    shown.push(child.text)
            }
            return shown
        }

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

        // Return presses the focused switch or button, as Space does; only with none focused (the
        // commit message field) is it "Preserve & Clean".
        // With the focus on Cancel, "Preserve & Clean" looks like the other buttons; its ring shows
        // only once the focus is on it.
        function test_theStartButtonShowsARingOnlyWithTheFocus() {
            const sheet = reviewOf("dirty")
            const start = part(sheet, "startButton")
            const cancel = part(sheet, "cancelButton")
            const copy = part(sheet, "copySummaryButton")
            verify(start.enabled)
            const ring = () => findChild(start, "focusRing")
            verify(tabTo(cancel) > 0)
            verify(ring() !== null && !ring().visible)
            compare(String(start.background.border.color), String(copy.background.border.color))
            verify(tabTo(start) > 0)
            verify(ring().visible)
            verify(tabTo(cancel, true) > 0)
            verify(!ring().visible)
        }

        function test_returnPressesTheFocusedControlNotTheDefault() {
            const sheet = reviewOf("dirty")
            const review = pane(sheet)
            for (const [name, option] of [["includeUntrackedToggle", "includeUntracked"],
                                          ["vaultToggle", "includeSensitiveInVault"]]) {
                const toggle = findChild(review, name)
                verify(tabTo(toggle) > 0, name)
                keyClick(Qt.Key_Return)
                verify(!sheet.session[option], name)
                verify(!toggle.checked, name)
                keyClick(Qt.Key_Enter)
                verify(sheet.session[option], name)
                compare(sheet.session.phase, "review")
            }
            verify(tabTo(part(sheet, "cancelButton")) > 0)
            keyClick(Qt.Key_Return)
            tryCompare(sheet, "opened", false)
            compare(sheet.session.phase, "review")
            compare(AppModel.activeCleanup, null)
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

        // A commit only a stale remote-tracking ref places on the remote is pushed by the run: the
        // review names where, beside the warning.
        function test_aCommitTheRemoteDoesNotConfirmIsNamedWithTheBranchItIsPushedTo() {
            const id = WorktreeFixture.addUnconfirmedCopyWorktree("unconfirmed")
            verify(id.length > 0)
            const sheet = openSheet(id)
            tryCompare(sheet.session, "phase", "review", 30000)
            const review = pane(sheet)
            verify(sheet.session.recoveryBranch.length > 0)
            compare(texts(findChild(review, "warnings"), "warning"),
                    ["The remote does not confirm that it still holds this worktree's commit, so the cleanup pushes "
                     + "it to the recovery branch before removing the worktree."])
            verify(findChild(review, "nothingToPreserve").visible)
            compare(findChild(findChild(review, "nothingToPreserve"), "text").text,
                    "This worktree's commit is pushed to " + sheet.session.recoveryBranch + " on origin.")
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "opened", false)
        }

        // What the run waits on is read whole: a long detail (a remote at a long address) wraps
        // beside its stage's title, the address breaking where it must, its first line on the
        // title's baseline and the symbol on the title's line; in the least window the checklist
        // scrolls to its last stage. Laid out afresh as the window is made smaller and larger again.
        function test_aLongStageDetailIsShownWhole() {
            const id = WorktreeFixture.addScratchWorktreePushedFarAway("far")
            verify(id.length > 0)
            const sheet = openSheet(id)
            tryCompare(sheet.session, "phase", "review", 30000)
            WorktreeFixture.holdGit("ls-remote")
            keyClick(Qt.Key_Return)
            compare(sheet.session.phase, "running")
            const detailOf = name => {
                const row = findChild(sheet.contentItem, name)
                return row !== null ? findChild(row, "stageDetail") : null
            }
            tryVerify(() => detailOf("stage_preflight") !== null && detailOf("stage_preflight").text.startsWith("Asking the remote far ("),
                      30000)
            const row = part(sheet, "stage_preflight")
            const detail = findChild(row, "stageDetail")
            const title = findChild(row, "stageTitle")
            const symbol = findChild(row, "stageSymbol")
            verify(detail.text.indexOf("-its-many-mirrors.git)") > 0, detail.text)
            verify(row.Accessible.description.endsWith(detail.text), row.Accessible.description)
            const progress = part(sheet, "progressPane")
            try {
                for (const size of [[1080, 720], [720, 480], [1080, 720]]) {
                    const at = size.join("\u00d7")
                    resizeWindow(size[0], size[1])
                    tryCompare(sheet, "height", Math.min(560, size[1] - 24), 5000, at)
                    progress.contentItem.contentY = 0
                    waitForRendering(progress)
                    verify(detail.lineCount >= 2, at + ": " + detail.lineCount + " line(s)")
                    compare(cutTexts(progress, ["stageDetail", "stageTitle"]), [], at)
                    compare(pastRightEdge(progress, progress), [], at)
                    const baseline = item => item.mapToItem(row, 0, item.baselineOffset).y
                    verify(detail.mapToItem(row, 0, 0).x >= title.x + title.width, at + ": beside the title")
                    verify(Math.abs(baseline(detail) - baseline(title)) < 1, at + ": on the title's baseline")
                    const symbolCentre = symbol.mapToItem(row, 0, symbol.height / 2).y
                    verify(Math.abs(symbolCentre - (title.y + title.height / 2)) < 1.5,
                           at + ": the symbol's centre at " + symbolCentre + ", the title's line at " + title.y + "+" + title.height)
                    // Every stage within reach: scrolled to the end, the last one shows whole.
                    const flickable = progress.contentItem
                    verify(progress.ScrollBar.vertical.visible === (progress.contentHeight > progress.availableHeight), at)
                    flickable.contentY = Math.max(0, flickable.contentHeight - flickable.height)
                    waitForRendering(progress)
                    const last = part(sheet, "stage_completed")
                    verify(last.mapToItem(progress, 0, last.height).y <= progress.height, at + ": the last stage in view")
                }
                // The least window needs the scroll bar.
                resizeWindow(720, 480)
                waitForRendering(progress)
                verify(progress.contentHeight > progress.availableHeight)
                verify(progress.ScrollBar.vertical.visible)
            } finally {
                resizeWindow(1080, 720)
            }
            WorktreeFixture.releaseGit()
            tryCompare(sheet.session, "phase", "finished", 60000)
            compare(findChild(findChild(findChild(sheet.contentItem, "receiptLoader").item, "outcome"), "text").text, "Cleaned")
        }

        // In the least window the keys reach what lies past the last control: with a switch
        // focused, End shows what disappears and Home the top again; while the run goes on,
        // nothing focused, they scroll the checklist to its last stage.
        function test_theKeysScrollWhatTheSheetShows() {
            const id = WorktreeFixture.addScratchWorktree("keys")
            verify(id.length > 0)
            resizeWindow(720, 480)
            try {
                const sheet = openSheet(id)
                tryCompare(sheet.session, "phase", "review", 30000)
                const review = pane(sheet)
                waitForRendering(review)
                verify(review.contentHeight > review.availableHeight)
                const view = review.contentItem
                const toggle = findChild(review, "includeUntrackedToggle")
                verify(tabTo(toggle) > 0)
                const shown = (item, pane) => {
                    const top = item.mapToItem(pane, 0, 0).y
                    return top >= 0 && top + item.height <= pane.height
                }
                verify(!shown(findChild(review, "removedPath"), review))
                keyClick(Qt.Key_End)
                compare(view.contentY, view.contentHeight - view.height)
                verify(shown(findChild(review, "removedPath"), review))
                keyClick(Qt.Key_PageUp)
                verify(view.contentY < view.contentHeight - view.height)
                keyClick(Qt.Key_Home)
                compare(view.contentY, 0)
                keyClick(Qt.Key_Down)
                verify(view.contentY > 0)
                // The keys the switch uses are still its own.
                verify(toggle.checked)
                keyClick(Qt.Key_Space)
                verify(!toggle.checked)
                keyClick(Qt.Key_Space)

                WorktreeFixture.holdGit("push")
                mouseClick(part(sheet, "startButton"))
                tryVerify(() => WorktreeFixture.isHoldingGit(), 30000)
                const progress = part(sheet, "progressPane")
                waitForRendering(progress)
                verify(progress.contentHeight > progress.availableHeight)
                keyClick(Qt.Key_End)
                compare(progress.contentItem.contentY, progress.contentItem.contentHeight - progress.contentItem.height)
                verify(shown(part(sheet, "stage_completed"), progress))
                // Nothing closes the sheet while the run goes on.
                keyClick(Qt.Key_Escape)
                verify(sheet.opened)
                WorktreeFixture.releaseGit()
                tryCompare(sheet.session, "phase", "finished", 60000)
            } finally {
                resizeWindow(1080, 720)
            }
        }

        // gh answered at the review, which offered the draft; by the run it fails, and the run's
        // own check withholds the draft: the receipt says that no draft was opened and why, in
        // gh's words drawn as plain text.
        function test_aDraftTheRunWithheldIsToldWithGhsWords() {
            const id = WorktreeFixture.addScratchWorktreeOnGitHub("offered")
            verify(id.length > 0)
            WorktreeFixture.failGitHubLists(2, "HTTP 502: <b>Bad Gateway</b>")
            const sheet = openSheet(id)
            tryCompare(sheet.session, "phase", "review", 30000)
            verify(sheet.session.pullRequestOffered)
            verify(findChild(pane(sheet), "pullRequestToggle").checked)
            compare(findChild(pane(sheet), "pullRequestRepository").text, "in octo/app")
            mouseClick(part(sheet, "startButton"))
            tryCompare(sheet.session, "phase", "finished", 60000)

            const receipt = findChild(sheet.contentItem, "receiptLoader").item
            verify(receipt !== null)
            compare(findChild(findChild(receipt, "outcome"), "text").text, "Cleaned")
            compare(valueOf(receipt, "Pull request"), null)
            const withheld = findChild(receipt, "pullRequestWithheld")
            verify(withheld.visible)
            const words = findChild(withheld, "text")
            compare(words.textFormat, Text.PlainText)
            compare(words.text, "No draft pull request is opened: gh could not list this branch's pull requests, and a "
                                + "draft might propose merged work again. gh said: HTTP 502: <b>Bad Gateway</b>. The work "
                                + "is still pushed to the recovery branch.")
        }

        function test_aRunFollowsItsStagesToTheReceipt() {
            const id = WorktreeFixture.addScratchWorktree("scratch")
            verify(id.length > 0)
            WorktreeFixture.holdGit("push")
            const sheet = openSheet(id)
            tryCompare(sheet.session, "phase", "review", 30000)
            keyClick(Qt.Key_Return)
            compare(sheet.session.phase, "running")
            compare(footer(sheet), ["runningCaution"])
            compare(part(sheet, "runningCaution").text, "Cancelling now could leave work half-preserved.")

            tryVerify(() => WorktreeFixture.isHoldingGit(), 30000)
            // Looked up afresh: each stage the run reports rebuilds the rows, and the report of the
            // push may reach the sheet after git was already held.
            tryVerify(() => {
                const row = findChild(sheet.contentItem, "stage_pushing")
                return row !== null && row.rowState === "inProgress"
            }, 30000)
            const pushing = part(sheet, "stage_pushing")
            // The remote, and where the push goes.
            const pushedTo = findChild(pushing, "stageDetail").text
            verify(/^origin \(\/.*\/remote\.git\)$/.test(pushedTo), pushedTo)
            verify(findChild(pushing, "stageDetail").visible)
            compare(part(sheet, "stage_committing").rowState, "done")
            compare(findChild(part(sheet, "stage_committing"), "stageDetail").visible, false)
            compare(part(sheet, "stage_creatingPullRequest").rowState, "pending")
            compare(part(sheet, "stage_completed").rowState, "pending")
            // Nothing closes the sheet while the run goes on.
            keyClick(Qt.Key_Escape)
            keyClick(Qt.Key_Return)
            verify(sheet.opened)

            WorktreeFixture.releaseGit()
            tryCompare(sheet.session, "phase", "finished", 60000)
            const receipt = findChild(sheet.contentItem, "receiptLoader").item
            verify(receipt !== null)
            compare(findChild(findChild(receipt, "outcome"), "text").text, "Cleaned")
            verify(!findChild(receipt, "errorText").visible)
            verify(!findChild(receipt, "partialNote").visible)
            compare(valueOf(receipt, "Recovery branch"), sheet.session.recoveryBranch)
            compare(valueOf(receipt, "Commit").length, 12)
            compare(valueOf(receipt, "Pull request"), null)
            compare(valueOf(receipt, "Recovery Vault"), "1 file(s)")
            compare(valueOf(receipt, "Reclaimed"), Format.estimatedBytes(sheet.session.receipt.reclaimedBytes))
            // A receipt this short fits: no scroll bar says otherwise.
            verify(receipt.contentHeight <= receipt.availableHeight)
            verify(!receipt.ScrollBar.vertical.visible, "no scroll bar over a receipt that fits")

            compare(footer(sheet), ["copySummaryButton", "closeButton"])
            mouseClick(part(sheet, "copySummaryButton"))
            compare(DesktopServices.calls, ["copyText " + sheet.session.receipt.recoverySummary])
            // The click left the focus on the copy button, which Return presses again; on "Close"
            // it closes.
            keyClick(Qt.Key_Return)
            compare(DesktopServices.calls.length, 2)
            verify(sheet.opened)
            verify(tabTo(part(sheet, "closeButton")) > 0)
            keyClick(Qt.Key_Return)
            tryCompare(sheet, "opened", false)
        }
    }
}
