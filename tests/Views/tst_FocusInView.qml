import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

// A control reached with Tab below (or above) what a scrolled screen shows is scrolled into view,
// from the keyboard alone, in a window smaller than the screens are laid out for.
Item {
    id: host
    width: 1000
    height: 650

    Component {
        id: worktreesComponent
        WorktreesView { anchors.fill: parent }
    }
    Component {
        id: preferencesComponent
        PreferencesView { anchors.fill: parent }
    }

    ViewTestCase {
        name: "FocusInView"

        function initTestCase() {
            verify(WorktreeFixture.loadRepositories())
        }
        function cleanupTestCase() {
            WorktreeFixture.restore()
        }
        function init() {
            failOnWarnings()
            // The settings' reset also puts back the common fixture state: the worktrees' comes after.
            SettingsFixture.reset()
            WorktreeFixture.reset()
        }
        function cleanup() {
            WorktreeFixture.reset()
        }

        function make(component) {
            const screen = createTemporaryObject(component, host)
            verify(screen !== null)
            waitForRendering(screen)
            return screen
        }
        // The nearest scrolling ancestor of `item`.
        function flickableOf(item) {
            for (let parent = item.parent; parent !== null; parent = parent.parent) {
                if (parent.contentY !== undefined && parent.flicking !== undefined)
                    return parent
            }
            return null
        }
        // Whether all of `item` lies within what its nearest scrolling ancestor shows.
        function isInView(item) {
            const flickable = flickableOf(item)
            const top = item.mapToItem(flickable, 0, 0)
            return top.x >= 0 && top.y >= 0 && top.x + item.width <= flickable.width
                && top.y + item.height <= flickable.height
        }
        function where(item) {
            const flickable = flickableOf(item)
            const top = item.mapToItem(flickable, 0, 0)
            return item.objectName + " at " + top.x + "," + top.y + " size " + item.width + "x" + item.height
                + " in " + flickable.width + "x" + flickable.height + " scrolled to " + flickable.contentY
        }

        // The screen of a row, opened and made ready by keys where the screen needs a choice: the
        // item that holds its controls.
        function open(screen) {
            switch (screen) {
            case "worktreeDetail": {
                const id = WorktreeFixture.idOf("dirty")
                WorktreeFixture.setSafety(id, "dirtyTrackedChanges")
                WorktreeFixture.setPinned(id, false)
                const view = make(worktreesComponent)
                verify(tabTo(findChild(view, "worktreeList")) > 0, "Tab reaches the list")
                for (let presses = 0; presses < 20 && view.listing.selection !== id; ++presses)
                    keyClick(Qt.Key_Down)
                compare(view.listing.selection, id)
                tryVerify(() => findChild(view, "preserveAndCleanButton") !== null)
                return view
            }
            case "settings":
                return make(preferencesComponent)
            }
            fail("no screen " + screen)
        }

        // Each screen's control furthest down, reached with Tab from the top, and (where the screen
        // is long enough to hide it by then) one near the top, reached again with Shift+Tab.
        function test_tabScrollsTheFocusedControlIntoView_data() {
            return [
                { tag: "worktree detail", screen: "worktreeDetail", last: "preserveAndCleanButton", first: "" },
                { tag: "settings", screen: "settings", last: "stepUp", within: "retentionStepper", first: "thresholdModePicker" },
            ]
        }
        function test_tabScrollsTheFocusedControlIntoView(data) {
            const screen = open(data.screen)
            const last = findChild(data.within ? findChild(screen, data.within) : screen, data.last)
            verify(last !== null, data.last)
            waitForRendering(host)
            verify(last.visible && last.enabled)
            verify(!isInView(last), "the window is small enough to hide it: " + where(last))

            verify(tabTo(last) > 0, "Tab reaches " + data.last)
            verify(isInView(last), where(last))
            if (data.first.length === 0)
                return
            const first = findChild(screen, data.first)
            verify(!isInView(first), "far enough down to hide the top: " + where(first))
            verify(tabTo(first, true) > 0, "Shift+Tab reaches " + data.first)
            verify(isInView(first), where(first))
        }
    }
}
