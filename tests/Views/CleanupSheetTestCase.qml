import QtQuick
import QtTest
import Tallowmere
import TallowmereTesting

// The test case of the cleanup review sheet's tests: the worktree fixture's repositories for each
// test, and the helpers that open the sheet over one of them and read what it shows. Its parent
// is the item the sheet opens in.
ViewTestCase {
    id: testCase

    Component {
        id: sheetComponent
        CleanupReviewSheet {}
    }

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
        const sheet = createTemporaryObject(sheetComponent, testCase.parent, { worktree: WorktreeFixture.worktreeValue(id) })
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
        const window = testCase.parent.Window.window
        window.width = width
        window.height = height
        testCase.parent.width = width
        testCase.parent.height = height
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
}
