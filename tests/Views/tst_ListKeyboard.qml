import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

// The sidebar, the worktree list and the cleanup history from the keyboard alone: Tab reaches each
// list, the arrow, Home, End and page keys move its current row, and the selection (and so the
// detail) follows.
Item {
    id: host
    width: 1080
    height: 720

    Component {
        id: rootComponent
        RootView { anchors.fill: parent }
    }
    Component {
        id: worktreesComponent
        WorktreesView { anchors.fill: parent }
    }
    Component {
        id: historyComponent
        HistoryView { anchors.fill: parent }
    }

    ViewTestCase {
        name: "ListKeyboard"

        function initTestCase() {
            verify(WorktreeFixture.loadRepositories())
        }
        function cleanupTestCase() {
            WorktreeFixture.restore()
            HistoryFixture.reset()
        }
        function init() {
            failOnWarnings()
            DesktopServices.clear()
            WorktreeFixture.reset()
            HistoryFixture.reset()
        }

        function make(component) {
            const screen = createTemporaryObject(component, host)
            verify(screen !== null)
            waitForRendering(screen)
            return screen
        }
        function press(key, modifiers) {
            keyClick(key, modifiers === undefined ? Qt.NoModifier : modifiers)
        }

        function test_tabReachesTheSidebarAndTheWorktreeListAndComesBack() {
            const root = make(rootComponent)
            const sections = findChild(root, "sectionList")
            verify(tabTo(sections) > 0, "the sidebar takes the focus")
            press(Qt.Key_Down)
            compare(root.selection, "worktrees")
            // The selected row's ring is an accent outline outside its accent fill, not on it.
            const ring = findChild(findChild(root, "section_worktrees"), "sectionFocusRing")
            const fill = findChild(findChild(root, "section_worktrees"), "sectionFocusRing").parent.children[1]
            verify(ring.visible)
            compare(ring.border.color, Theme.accent)
            verify(fill.x >= ring.x + ring.border.width + 2 && fill.width <= ring.width - 2 * (ring.border.width + 2))
            press(Qt.Key_End)
            compare(root.selection, "preferences")
            press(Qt.Key_Home)
            compare(root.selection, "overview")
            press(Qt.Key_PageDown)
            compare(root.selection, "preferences")
            press(Qt.Key_PageUp)
            compare(root.selection, "overview")
            press(Qt.Key_Down)
            compare(root.selection, "worktrees")
            compare(sections.currentItem, findChild(root, "section_worktrees"))

            // Tab goes on into the worktrees screen, reaches its list, and comes round to the
            // sidebar again; Shift+Tab goes back the same way.
            const list = findChild(root, "worktreeList")
            tryVerify(() => list !== null && list.visible)
            verify(tabTo(list) > 0, "Tab reaches the worktree list")
            verify(tabTo(sections) > 0, "Tab comes back to the sidebar")
            verify(tabTo(list, true) > 0, "Shift+Tab reaches the worktree list")
            verify(tabTo(sections, true) > 0, "Shift+Tab comes back to the sidebar")
            compare(root.selection, "worktrees")
        }

        function test_worktreeListPassesOverHeadersAndFollowsTheDetail_data() {
            return [
                { tag: "project", grouping: "project" },
                { tag: "safety", grouping: "safety" },
            ]
        }
        function test_worktreeListPassesOverHeadersAndFollowsTheDetail(data) {
            WorktreeFixture.setSafety(WorktreeFixture.idOf("feature"), "manualReview")
            WorktreeFixture.setSafety(WorktreeFixture.idOf("locked"), "activeOrLocked")
            const screen = make(worktreesComponent)
            screen.listing.grouping = data.grouping
            const list = findChild(screen, "worktreeList")
            verify(tabTo(list) > 0)
            verify(findChild(screen, "noSelectionState").visible)

            // The worktree rows, top to bottom, and the first row of each group after the first.
            const worktrees = []
            for (let i = 0; i < screen.listing.count; ++i) {
                if (screen.listing.valueAt(i, "kind") === "worktree")
                    worktrees.push(screen.listing.valueAt(i, "worktreeID"))
            }
            verify(worktrees.length >= 5)
            compare(screen.listing.valueAt(0, "kind") !== "worktree", true)

            press(Qt.Key_Down)
            compare(screen.listing.selection, worktrees[0])
            tryVerify(() => findChild(screen, "detailPath") !== null)
            compare(findChild(screen, "detailPath").text + "", WorktreeFixture.worktreeValue(worktrees[0]).path)
            for (let i = 1; i < worktrees.length; ++i) {
                press(Qt.Key_Down)
                compare(screen.listing.selection, worktrees[i], "down to row " + i)
                compare(screen.listing.valueAt(list.currentIndex, "kind"), "worktree")
            }
            // At the end Down stays; Up walks back over the headers.
            press(Qt.Key_Down)
            compare(screen.listing.selection, worktrees[worktrees.length - 1])
            for (let i = worktrees.length - 2; i >= 0; --i) {
                press(Qt.Key_Up)
                compare(screen.listing.selection, worktrees[i], "up to row " + i)
            }
            press(Qt.Key_Up)
            compare(screen.listing.selection, worktrees[0])
            press(Qt.Key_End)
            compare(screen.listing.selection, worktrees[worktrees.length - 1])
            press(Qt.Key_Home)
            compare(screen.listing.selection, worktrees[0])
            press(Qt.Key_PageDown)
            compare(screen.listing.selection, worktrees[worktrees.length - 1])
            press(Qt.Key_PageUp)
            compare(screen.listing.selection, worktrees[0])
            compare(findChild(screen, "detailPath").text + "", WorktreeFixture.worktreeValue(worktrees[0]).path)
        }

        function test_tabFromTheSelectedWorktreeReachesPreserveAndClean_data() {
            return [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Space", key: Qt.Key_Space },
            ]
        }
        function test_tabFromTheSelectedWorktreeReachesPreserveAndClean(data) {
            const id = WorktreeFixture.idOf("feature")
            WorktreeFixture.setSafety(id, "cleanDisposable")
            WorktreeFixture.setPinned(id, false)
            const screen = make(worktreesComponent)
            const list = findChild(screen, "worktreeList")
            verify(tabTo(list) > 0)
            for (let presses = 0; presses < screen.listing.count && screen.listing.selection !== id; ++presses)
                press(Qt.Key_Down)
            compare(screen.listing.selection, id)
            tryVerify(() => findChild(screen, "preserveAndCleanButton") !== null)
            const button = findChild(screen, "preserveAndCleanButton")
            verify(button.enabled)
            verify(tabTo(button) > 0, "Tab reaches Preserve & Clean")
            press(data.key)
            verify(screen.cleanupTarget !== null)
            compare(screen.cleanupTarget.id, id)
            const sheet = findChild(screen, "reviewSheetLoader").item
            tryCompare(sheet, "opened", true)
            sheet.close()
            tryCompare(screen, "cleanupTarget", null)
            compare(screen.listing.selection, id)
        }

        function test_historyListMovesTheReceiptDetail() {
            const receipt = (name, date) => ({
                repositoryName: name, worktreePath: "/home/dev/src/" + name, originalBranch: "topic",
                safety: "cleanDisposable", reclaimedBytes: 1000, finalStage: "completed", outcome: "succeeded",
                recoveryVaultPaths: [], date: date,
            })
            const ids = HistoryFixture.setReceipts([
                receipt("newest", "2026-12-14T10:00:00Z"),
                receipt("middle", "2026-12-13T10:00:00Z"),
                receipt("oldest", "2026-12-12T10:00:00Z"),
            ])
            const screen = make(historyComponent)
            const list = findChild(screen, "receiptList")
            verify(tabTo(list) > 0)
            const shown = () => {
                const name = findChild(screen, "detailRepository")
                return name === null ? null : name.text
            }
            compare(shown(), null)
            press(Qt.Key_Down)
            compare(screen.receiptSelection.selection, ids[0])
            tryCompare(findChild(screen, "detailLoader"), "status", Loader.Ready)
            compare(shown(), "newest")
            press(Qt.Key_Down)
            compare(shown(), "middle")
            press(Qt.Key_End)
            compare(screen.receiptSelection.selection, ids[2])
            compare(shown(), "oldest")
            press(Qt.Key_Up)
            compare(shown(), "middle")
            press(Qt.Key_Home)
            compare(shown(), "newest")
            press(Qt.Key_PageDown)
            compare(shown(), "oldest")

            // The detail's buttons come after the list.
            const copy = findChild(screen, "copySummaryButton")
            verify(copy !== null)
            verify(tabTo(copy) > 0)
            press(Qt.Key_Space)
            compare(DesktopServices.calls.length, 1)
            verify(DesktopServices.calls[0].indexOf("oldest") >= 0)
        }
    }
}
