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
        id: screenComponent
        HistoryView { anchors.fill: parent }
    }

    ViewTestCase {
        name: "HistoryView"

        readonly property string sha: "0123456789abcdef0123456789abcdef01234567"

        function init() {
            failOnWarnings()
            DesktopServices.clear()
            HistoryFixture.reset()
        }
        function cleanupTestCase() {
            HistoryFixture.reset()
        }

        function makeScreen() {
            const screen = createTemporaryObject(screenComponent, host)
            verify(screen !== null)
            waitForRendering(screen)
            return screen
        }
        function select(screen, id) {
            const item = findChild(screen, "receipt:" + id)
            verify(item !== null, "row " + id)
            mouseClick(item)
            compare(screen.receiptSelection.selection, id)
            tryVerify(() => findChild(screen, "detailRepository") !== null)
        }
        // The detail's rows, top to bottom, as "<label>=<value>".
        function detailRows(screen) {
            const repeater = findChild(screen, "detailRows")
            const rows = []
            for (let i = 0; i < repeater.count; ++i) {
                const item = repeater.itemAt(i)
                const shown = item.style === "link" ? findChild(item, "link").text : findChild(item, "value").text
                rows.push(item.label + "=" + shown)
            }
            return rows
        }
        // A receipt that preserved everything there is to preserve.
        function fullReceipt(fields) {
            return Object.assign({
                repositoryName: "orbit",
                worktreePath: "/home/dev/src/orbit-render-cache",
                originalBranch: "render-cache",
                recoveryBranch: "tallowmere/recovery/orbit-20261214-101500",
                preservedCommitSHA: sha,
                pullRequestURL: "https://github.com/dev/orbit/pull/42",
                pullRequestNumber: 42,
                safety: "dirtyTrackedChanges",
                reclaimedBytes: 48000000,
                finalStage: "completed",
                outcome: "succeeded",
                recoveryVaultPaths: ["/vault/A/.env", "/vault/A/config/local.json", "/vault/A/notes.md"],
                date: "2026-12-14T10:15:00Z",
            }, fields)
        }

        function test_noReceiptsIsOnlyTheEmptyState() {
            const screen = makeScreen()
            const state = findChild(screen, "noReceiptsState")
            verify(state.visible)
            compare(findChild(state, "emptyStateTitle").text, "No cleanups yet")
            compare(findChild(state, "emptyStateMessage").text,
                    "Every attempt \u2014 successful, failed, or cancelled \u2014 is recorded here with where your work went.")
            compare(state.symbolName, "clock.arrow.circlepath")
            verify(!findChild(state, "emptyStateAction").visible)
            verify(!findChild(screen, "split").visible)

            // The first receipt the model loads brings the list.
            HistoryFixture.setReceipts([fullReceipt({})])
            verify(!state.visible)
            verify(findChild(screen, "split").visible)
        }

        function test_listInTheModelsOrderAndNothingSelected() {
            const ids = HistoryFixture.setReceipts([
                fullReceipt({ repositoryName: "newest", date: "2026-12-14T10:00:00Z", reclaimedBytes: 2000000 }),
                fullReceipt({ repositoryName: "older", date: "2026-12-13T10:00:00Z", reclaimedBytes: -5 }),
            ])
            const screen = makeScreen()
            const list = findChild(screen, "receiptList")
            compare(list.count, 2)
            const shown = []
            for (let i = 0; i < list.count; ++i) {
                list.currentIndex = i
                shown.push(findChild(list.currentItem, "rowRepository").text)
            }
            compare(shown, ["newest", "older"])

            const newest = findChild(screen, "receipt:" + ids[0])
            compare(findChild(newest, "rowReclaimed").text, "~" + Format.bytes(2000000))
            compare(findChild(newest, "rowDate").text, Format.absoluteDate(new Date("2026-12-14T10:00:00Z")))
            // A negative count reads as zero, still an estimate.
            compare(findChild(findChild(screen, "receipt:" + ids[1]), "rowReclaimed").text, "~" + Format.bytes(0))

            const none = findChild(screen, "noSelectionState")
            verify(none.visible)
            compare(findChild(none, "emptyStateTitle").text, "Select a cleanup")
            compare(findChild(none, "emptyStateMessage").text,
                    "Receipts record the recovery branch, commit, pull request, and anything archived.")
            compare(none.symbolName, "doc.text")
            compare(findChild(screen, "detailRepository"), null)
        }

        function test_outcomeSymbols_data() {
            return [
                { tag: "succeeded", outcome: "succeeded", title: "Cleaned", symbol: "checkmark.circle" },
                { tag: "failed", outcome: "failed", title: "Failed", symbol: "exclamationmark.triangle" },
                { tag: "cancelled", outcome: "cancelled", title: "Cancelled", symbol: "exclamationmark.triangle" },
                { tag: "partiallyCompleted", outcome: "partiallyCompleted", title: "Preserved, not removed",
                  symbol: "exclamationmark.triangle" },
                { tag: "interrupted", outcome: "interrupted", title: "Interrupted", symbol: "exclamationmark.octagon" },
            ]
        }
        function test_outcomeSymbols(data) {
            const ids = HistoryFixture.setReceipts([fullReceipt({ outcome: data.outcome })])
            const screen = makeScreen()
            const row = findChild(screen, "receipt:" + ids[0])
            const rowOutcome = findChild(row, "rowOutcome")
            compare(findChild(rowOutcome, "outcomeTitle").text, data.title)
            compare(findChild(rowOutcome, "outcomeIcon").symbolName, data.symbol)
            select(screen, ids[0])
            const detailOutcome = findChild(screen, "detailOutcome")
            compare(findChild(detailOutcome, "outcomeTitle").text, data.title)
            compare(findChild(detailOutcome, "outcomeIcon").symbolName, data.symbol)
            // No tint of its own.
            compare(findChild(detailOutcome, "outcomeIcon").color, Theme.primaryText)
        }

        function test_detailRowsInOrder() {
            const ids = HistoryFixture.setReceipts([fullReceipt({})])
            const screen = makeScreen()
            select(screen, ids[0])
            compare(findChild(screen, "detailRepository").text, "orbit")
            compare(detailRows(screen), [
                "Worktree=/home/dev/src/orbit-render-cache",
                "Original branch=render-cache",
                "Recovery branch=tallowmere/recovery/orbit-20261214-101500",
                "Preserved commit=0123456789ab",
                "Pull request=#42",
                "Safety at the time=Preserve first",
                "Reclaimed=~" + Format.bytes(48000000),
                "Final stage=" + Format.cleanupStageTitle("completed"),
            ])
            verify(!findChild(screen, "whatStoppedIt").visible)
            // The worktree path and the branch and commit of the recovery can be selected; the
            // original branch cannot.
            const selectable = label => findChild(findChild(screen, "row_" + label), "selectableValue").visible
            verify(selectable("Worktree"))
            verify(selectable("Recovery branch"))
            verify(selectable("Preserved commit"))
            verify(!selectable("Original branch"))

            mouseClick(findChild(findChild(screen, "row_Pull request"), "link"))
            compare(DesktopServices.calls, ["openUrl https://github.com/dev/orbit/pull/42"])
        }

        function test_absentFactsLeaveTheirRowsOut() {
            const ids = HistoryFixture.setReceipts([{
                repositoryName: "ledger", worktreePath: "/src/ledger-x", safety: "cleanDisposable",
                reclaimedBytes: 1000, finalStage: "completed", outcome: "succeeded",
            }])
            const screen = makeScreen()
            select(screen, ids[0])
            compare(detailRows(screen), ["Worktree=/src/ledger-x", "Safety at the time=Safe to clean",
                                         "Reclaimed=~" + Format.bytes(1000), "Final stage=" + Format.cleanupStageTitle("completed")])
            verify(!findChild(screen, "revealVaultFilesButton").visible)
            verify(findChild(screen, "copySummaryButton").visible)
        }

        function test_pullRequestLinkOnlyForWebAddresses_data() {
            return [
                { tag: "https without a number", url: "https://github.com/o/r/pull/7", number: undefined, title: "#0" },
                { tag: "http", url: "http://git.example.com/o/r/pull/7", number: 7, title: "#7" },
                { tag: "file", url: "file:///etc/passwd", number: 7, title: null },
                { tag: "script", url: "javascript:alert(1)", number: 7, title: null },
                { tag: "ssh", url: "ssh://git@github.com/o/r", number: 7, title: null },
                { tag: "not a URL", url: "pull request 7", number: 7, title: null },
                { tag: "no host", url: "https:///pull/7", number: 7, title: null },
            ]
        }
        function test_pullRequestLinkOnlyForWebAddresses(data) {
            const fields = { pullRequestURL: data.url, pullRequestNumber: data.number }
            if (data.number === undefined)
                delete fields.pullRequestNumber
            const receipt = fullReceipt({})
            delete receipt.pullRequestNumber
            const ids = HistoryFixture.setReceipts([Object.assign(receipt, fields)])
            const screen = makeScreen()
            select(screen, ids[0])
            const row = findChild(screen, "row_Pull request")
            if (data.title === null) {
                compare(row, null)
                verify(!detailRows(screen).some(text => text.startsWith("Pull request")))
                return
            }
            const link = findChild(row, "link")
            compare(link.text, data.title)
            mouseClick(link)
            compare(DesktopServices.calls, ["openUrl " + data.url])
        }

        // A run that opened no draft its plan asked for says why, gh's words drawn as plain text;
        // a receipt stored before that was kept shows nothing of it.
        function test_aDraftTheRunDidNotOpenIsToldWhy() {
            const said = "No draft pull request is opened: gh could not list this branch's pull requests, and a "
                       + "draft might propose merged work again. gh said: HTTP 502: <b>Bad Gateway</b>. The work is "
                       + "still pushed to the recovery branch."
            const receipt = fullReceipt({ pullRequestWithheld: said })
            delete receipt.pullRequestURL
            delete receipt.pullRequestNumber
            const ids = HistoryFixture.setReceipts([receipt, fullReceipt({})])
            const screen = makeScreen()
            select(screen, ids[0])
            const withheld = findChild(screen, "pullRequestWithheld")
            verify(withheld.visible)
            const words = findChild(withheld, "symbolLabelText")
            compare(words.textFormat, Text.PlainText)
            compare(words.text, said)
            verify(!detailRows(screen).some(text => text.startsWith("Pull request")))

            select(screen, ids[1])
            tryVerify(() => !findChild(screen, "pullRequestWithheld").visible)
        }

        function test_whatStoppedItShowsTheWholeError() {
            const error = "git push failed: the remote refused the branch.\nhint: updates were rejected because the tip of your current branch is behind its remote counterpart, so nothing was removed."
            const ids = HistoryFixture.setReceipts([fullReceipt({
                outcome: "failed", finalStage: "failed", errorSummary: error, reclaimedBytes: 0,
            })])
            const screen = makeScreen()
            select(screen, ids[0])
            const section = findChild(screen, "whatStoppedIt")
            verify(section.visible)
            const text = findChild(section, "errorSummary")
            compare(text.text, error)
            compare(text.wrapMode, Text.Wrap)
            verify(text.lineCount >= 2)
            verify(!text.truncated)
        }

        function test_copyPutsTheReceiptsRecoverySummary() {
            const ids = HistoryFixture.setReceipts([fullReceipt({ outcome: "failed", errorSummary: "The push was refused." })])
            const screen = makeScreen()
            select(screen, ids[0])
            mouseClick(findChild(screen, "copySummaryButton"))
            compare(DesktopServices.calls, ["copyText " + [
                "Tallowmere cleanup \u2014 " + Format.absoluteDate(new Date("2026-12-14T10:15:00Z")),
                "Repository: orbit",
                "Worktree: /home/dev/src/orbit-render-cache",
                "Original branch: render-cache",
                "Recovery branch: tallowmere/recovery/orbit-20261214-101500",
                "Preserved commit: " + sha,
                "Pull request: https://github.com/dev/orbit/pull/42",
                "Recovery Vault files: 3",
                "Result: Failed",
                "Error: The push was refused.",
            ].join("\n")])
        }

        function test_revealShowsEveryVaultFileAtOnce() {
            const ids = HistoryFixture.setReceipts([fullReceipt({})])
            const screen = makeScreen()
            select(screen, ids[0])
            const reveal = findChild(screen, "revealVaultFilesButton")
            verify(reveal.visible)
            compare(reveal.text, "Show in Files")
            mouseClick(reveal)
            compare(DesktopServices.calls, ["reveal /vault/A/.env|/vault/A/config/local.json|/vault/A/notes.md"])
        }

        function test_selectionOutlivesItsReceipt() {
            const first = fullReceipt({ repositoryName: "orbit" })
            const second = fullReceipt({ repositoryName: "ledger" })
            const ids = HistoryFixture.setReceipts([first, second])
            const screen = makeScreen()
            select(screen, ids[1])
            compare(findChild(screen, "detailRepository").text, "ledger")

            first.id = ids[0]
            HistoryFixture.setReceipts([first])
            const none = findChild(screen, "noSelectionState")
            verify(none.visible)
            compare(screen.receiptSelection.selection, ids[1])

            second.id = ids[1]
            second.outcome = "failed"
            HistoryFixture.setReceipts([first, second])
            verify(!none.visible)
            compare(findChild(findChild(screen, "detailOutcome"), "outcomeTitle").text, "Failed")
        }
    }
}
