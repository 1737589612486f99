import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

// The review sheet by the keyboard: the focused control, Return, and the keys that scroll.
Item {
    id: host
    width: 1080
    height: 720

    CleanupSheetTestCase {
        name: "CleanupReviewSheetKeys"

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

        // Return presses the focused switch or button, as Space does; only with none focused (the
        // commit message field) is it "Preserve & Clean".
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
    }
}
