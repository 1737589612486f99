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
        WatchedFoldersView { anchors.fill: parent }
    }

    ViewTestCase {
        name: "WatchedFoldersView"

        function initTestCase() {
            verify(FolderFixture.prepare())
        }
        function cleanupTestCase() {
            FolderFixture.restore()
            ViewFixture.reset()
        }
        function init() {
            failOnWarnings()
            DesktopServices.clear()
            FolderImporter.reset()
            FolderFixture.restore()
        }

        function makeScreen() {
            const screen = createTemporaryObject(screenComponent, host)
            verify(screen !== null)
            waitForRendering(screen)
            return screen
        }
        // The list makes a row when it next lays itself out, not as the model gains the folder.
        function row(screen, name) {
            tryVerify(() => findChild(screen, "folder_" + name) !== null, 5000, "row " + name)
            return findChild(screen, "folder_" + name)
        }
        function text(item, name) {
            const child = findChild(item, name)
            return child !== null && child.visible ? child.text : null
        }
        function storedNames() {
            return FolderFixture.storedPaths().map(path => path.split("/").pop())
        }

        function test_emptyStateOffersTheImporterAndDisablesRescanAndRemove() {
            const screen = makeScreen()
            const state = findChild(screen, "emptyState")
            verify(state.visible)
            verify(!findChild(screen, "folderList").visible)
            compare(findChild(state, "emptyStateTitle").text, "Nothing is being watched")
            compare(findChild(state, "emptyStateMessage").text,
                    "Tallowmere only scans folders you add here. Point it at the directory that holds your repositories.")
            compare(state.symbolName, "folder.badge.plus")
            compare(findChild(state, "emptyStateAction").text, "Add folder\u2026")

            // The toolbar: Add, Rescan, Remove, in that order.
            const add = findChild(screen, "addButton")
            const rescan = findChild(screen, "rescanAllButton")
            const remove = findChild(screen, "removeButton")
            compare([add.text, rescan.text, remove.text], ["Add folder", "Rescan", "Remove"])
            verify(add.x < rescan.x && rescan.x < remove.x)
            verify(add.enabled)
            verify(!rescan.enabled)
            verify(!remove.enabled)

            mouseClick(findChild(state, "emptyStateAction"))
            compare(FolderImporter.openCount, 1)
            verify(screen.isImporting)
            tryVerify(() => !screen.isImporting)
            mouseClick(add)
            compare(FolderImporter.openCount, 2)
        }

        function test_importerAddsEachFolderInOrderThenRefreshesOnce_data() {
            return [
                { tag: "three folders", names: ["gamma", "alpha", "beta"], watched: [], expected: ["gamma", "alpha", "beta"] },
                { tag: "one already watched", names: ["beta", "alpha"], watched: ["alpha"], expected: ["alpha", "beta"] },
                { tag: "none chosen", names: [], watched: [], expected: [] },
            ]
        }
        function test_importerAddsEachFolderInOrderThenRefreshesOnce(data) {
            const watched = FolderFixture.watchFolders(data.watched)
            const fresh = FolderFixture.makeFolders(data.names.filter(name => data.watched.indexOf(name) < 0))
            const chosen = data.names.map(name => data.watched.indexOf(name) >= 0
                                          ? watched[data.watched.indexOf(name)] : fresh.shift())
            const screen = makeScreen()
            // The order the views see: the folder count as each addition lands, then the refresh.
            const seen = []
            const folderCount = () => seen.push("folders " + AppModel.watchedFolders.count)
            const refresh = () => { if (AppModel.isRefreshingWorktrees) seen.push("refresh") }
            AppModel.watchedFolders.countChanged.connect(folderCount)
            AppModel.isRefreshingWorktreesChanged.connect(refresh)
            try {
                FolderImporter.chooseNext(chosen)
                mouseClick(findChild(screen, "addButton"))
                tryVerify(() => seen.indexOf("refresh") >= 0, 10000)
                tryVerify(() => !AppModel.isRefreshingWorktrees)
            } finally {
                AppModel.watchedFolders.countChanged.disconnect(folderCount)
                AppModel.isRefreshingWorktreesChanged.disconnect(refresh)
            }
            compare(storedNames(), data.expected)
            const expected = []
            for (let count = data.watched.length + 1; count <= data.expected.length; ++count)
                expected.push("folders " + count)
            expected.push("refresh")
            compare(seen, expected)
            // Each added folder was sized as it was added.
            for (const name of data.expected)
                tryVerify(() => text(row(screen, name), "rowScanned") !== "Scanned Never", 10000, name)
        }

        function test_cancellingTheImporterAddsNothing() {
            const screen = makeScreen()
            FolderImporter.dismissNext()
            let refreshes = 0
            const refresh = () => ++refreshes
            AppModel.isRefreshingWorktreesChanged.connect(refresh)
            mouseClick(findChild(findChild(screen, "emptyState"), "emptyStateAction"))
            tryVerify(() => !screen.isImporting)
            wait(50)
            AppModel.isRefreshingWorktreesChanged.disconnect(refresh)
            compare(refreshes, 0)
            compare(FolderFixture.storedPaths(), [])
            verify(findChild(screen, "emptyState").visible)
        }

        function test_rowShowsSizeChangeScanAndLevel_data() {
            return [
                { tag: "never scanned", folder: { name: "fresh" },
                  size: "Not scanned", change: null, scanned: "Scanned Never", badge: null },
                { tag: "grew", folder: { name: "grew", size: 12e9, previous: 10e9, scannedMinutesAgo: 5 },
                  size: Format.estimatedBytes(12e9), change: Format.signedBytes(2e9), scanned: "Scanned " + Format.relativeDate(new Date(Date.now() - 5 * 60000)), badge: null },
                { tag: "same size", folder: { name: "same", size: 10e9, previous: 10e9, scannedMinutesAgo: 5 },
                  size: Format.estimatedBytes(10e9), change: null, badge: null },
                { tag: "only one size", folder: { name: "once", size: 10e9, scannedMinutesAgo: 5 },
                  size: Format.estimatedBytes(10e9), change: null, badge: null },
                { tag: "shrank", folder: { name: "shrank", size: 1e9, previous: 3e9, scannedMinutesAgo: 5 },
                  size: Format.estimatedBytes(1e9), change: Format.signedBytes(-2e9), badge: null },
                { tag: "no thresholds, huge", folder: { name: "huge", size: 9e12, scannedMinutesAgo: 1 },
                  size: Format.estimatedBytes(9e12), change: null, badge: null },
                { tag: "over warning", folder: { name: "warned", size: 12e9, scannedMinutesAgo: 1, warningBytes: 10e9, criticalBytes: 20e9 },
                  size: Format.estimatedBytes(12e9), change: null, badge: "Low space" },
                { tag: "over critical", folder: { name: "critical", size: 25e9, scannedMinutesAgo: 1, warningBytes: 10e9, criticalBytes: 20e9 },
                  size: Format.estimatedBytes(25e9), change: null, badge: "Critically low" },
            ]
        }
        function test_rowShowsSizeChangeScanAndLevel(data) {
            FolderFixture.setFolders([data.folder])
            const screen = makeScreen()
            const item = row(screen, data.folder.name)
            compare(text(item, "rowName"), data.folder.name)
            compare(text(item, "rowPath"), "/watched/" + data.folder.name)
            compare(text(item, "rowSize"), data.size)
            compare(text(item, "rowChange"), data.change)
            if (data.scanned !== undefined)
                compare(text(item, "rowScanned"), data.scanned)
            const badge = findChild(item, "rowLevel")
            compare(badge.visible ? badge.title : null, data.badge)
            verify(!findChild(item, "rowError").visible)
            verify(!findChild(item, "largestItems").visible)
            verify(!findChild(item, "rowSpinner").visible)
        }

        function test_scanningShowsTheSpinnerInPlaceOfTheSize() {
            FolderFixture.setFolders([{ name: "busy", size: 5e9, previous: 4e9, scannedMinutesAgo: 3, scanning: true }])
            const item = row(makeScreen(), "busy")
            verify(findChild(item, "rowSpinner").visible)
            compare(text(item, "rowSize"), null)
            compare(text(item, "rowChange"), null)
        }

        function test_scanProblemIsShownWithItsText() {
            FolderFixture.setFolders([{ name: "locked", size: 1e6, scannedMinutesAgo: 2, error: "2 items could not be read." }])
            const item = row(makeScreen(), "locked")
            verify(findChild(item, "rowError").visible)
            compare(text(item, "rowErrorText"), "2 items could not be read.")
        }

        function test_largestItemsListsTheFirstSixWhenOpened_data() {
            return [
                { tag: "twelve", children: 12, shown: 6 },
                { tag: "three", children: 3, shown: 3 },
            ]
        }
        function test_largestItemsListsTheFirstSixWhenOpened(data) {
            FolderFixture.setFolders([{ name: "big", size: 80e9, scannedMinutesAgo: 1, children: data.children }])
            const item = row(makeScreen(), "big")
            verify(findChild(item, "largestItems").visible)
            const toggle = findChild(item, "largestItemsToggle")
            compare(toggle.checked, false)
            const repeater = findChild(item, "largestItemRows")
            compare(repeater.count, 0)
            mouseClick(toggle)
            compare(repeater.count, data.shown)
            const first = repeater.itemAt(0)
            compare(first.objectName, "largestItem_item-1")
            compare(first.children[1].text, Format.estimatedBytes(data.children * 1e6))
            compare(repeater.itemAt(data.shown - 1).objectName, "largestItem_item-" + data.shown)
        }

        function test_theScanTimeMovesOnWhileShown() {
            FolderFixture.setFolders([{ name: "ticking", size: 1e9, scannedMinutesAgo: 5 }])
            const screen = makeScreen()
            compare(text(row(screen, "ticking"), "rowScanned"), "Scanned 5 min. ago")
            ViewFixture.passMinutes(2)
            compare(text(row(screen, "ticking"), "rowScanned"), "Scanned 7 min. ago")
            ViewFixture.passMinutes(60)
            compare(text(row(screen, "ticking"), "rowScanned"), "Scanned 1 hr. ago")
        }

        function test_rowButtonsRevealAndRescanTheirFolder() {
            const paths = FolderFixture.watchFolders(["one", "two"])
            const screen = makeScreen()
            const two = row(screen, "two")
            compare(text(two, "rowScanned"), "Scanned Never")
            compare(findChild(two, "revealButton").text, "Show in Files")
            mouseClick(findChild(two, "revealButton"))
            compare(DesktopServices.calls, ["reveal " + paths[1]])

            mouseClick(findChild(two, "rescanButton"))
            tryVerify(() => text(row(screen, "two"), "rowScanned") !== "Scanned Never")
            verify(text(row(screen, "two"), "rowSize").startsWith("~"))
            compare(text(row(screen, "one"), "rowScanned"), "Scanned Never")
            compare(text(row(screen, "one"), "rowSize"), "Not scanned")
        }

        function test_rescanInTheToolbarScansEveryFolder() {
            FolderFixture.watchFolders(["one", "two"])
            const screen = makeScreen()
            mouseClick(findChild(screen, "rescanAllButton"))
            tryVerify(() => text(row(screen, "one"), "rowSize") !== "Not scanned"
                      && text(row(screen, "two"), "rowSize") !== "Not scanned")
        }

        function test_removeTakesTheSelectedFolderAndThenDoesNothing() {
            FolderFixture.watchFolders(["keep", "drop"])
            const screen = makeScreen()
            const remove = findChild(screen, "removeButton")
            verify(!remove.enabled)
            mouseClick(row(screen, "drop"))
            compare(screen.selection, FolderFixture.idOf("drop"))
            verify(remove.enabled)
            mouseClick(remove)
            tryCompare(AppModel.watchedFolders, "count", 1)
            compare(storedNames(), ["keep"])
            // The stale selection keeps the button enabled; pressing it changes nothing.
            compare(screen.selection.length > 0, true)
            verify(remove.enabled)
            mouseClick(remove)
            wait(100)
            compare(storedNames(), ["keep"])
            compare(AppModel.watchedFolders.count, 1)
        }
    }
}
