import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

// The review sheet while the cleanup runs and once it has finished: stages, waits and the receipt.
Item {
    id: host
    width: 1080
    height: 720

    CleanupSheetTestCase {
        name: "CleanupRunSheet"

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
