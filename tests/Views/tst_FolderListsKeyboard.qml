import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

// The watched-folder list and the developer-files list from the keyboard alone, through their
// selection to the toolbar action it enables.
Item {
    id: host
    width: 1080
    height: 720

    Component {
        id: foldersComponent
        WatchedFoldersView { anchors.fill: parent }
    }
    Component {
        id: filesComponent
        DeveloperFilesView { anchors.fill: parent }
    }

    ViewTestCase {
        name: "FolderListsKeyboard"

        readonly property var threeCandidates: [
            { name: "node_modules", folder: "/src/web", size: 3e9 },
            { name: "target", folder: "/src/engine", size: 2e9 },
            { name: "dist", folder: "/src/site", size: 1e9 },
        ]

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

        function make(component) {
            const screen = createTemporaryObject(component, host)
            verify(screen !== null)
            waitForRendering(screen)
            return screen
        }
        function press(key, modifiers) {
            keyClick(key, modifiers === undefined ? Qt.NoModifier : modifiers)
        }
        function candidateIDs(rows) {
            return rows.map(index => AppModel.developerCandidates.idAt(index)).sort()
        }

        function test_removeFollowsTheFolderChosenWithTheKeys() {
            const paths = FolderFixture.watchFolders(["keep", "drop", "other"])
            const screen = make(foldersComponent)
            const remove = findChild(screen, "removeButton")
            verify(!remove.enabled)
            // Without a selection it does not look like a button that can be pressed.
            verify(!Qt.colorEqual(remove.contentItem.color, Theme.red))

            const list = findChild(screen, "folderList")
            verify(tabTo(list) > 0)
            press(Qt.Key_Down)
            compare(screen.selection, FolderFixture.idOf("keep"))
            verify(remove.enabled)
            verify(Qt.colorEqual(remove.contentItem.color, Theme.red))
            press(Qt.Key_End)
            compare(screen.selection, FolderFixture.idOf("other"))
            press(Qt.Key_Up)
            compare(screen.selection, FolderFixture.idOf("drop"))
            press(Qt.Key_PageUp)
            compare(screen.selection, FolderFixture.idOf("keep"))
            press(Qt.Key_PageDown)
            press(Qt.Key_Home)
            press(Qt.Key_Down)
            compare(screen.selection, FolderFixture.idOf("drop"))

            // The toolbar stands before the list.
            verify(tabTo(remove, true) > 0)
            press(Qt.Key_Space)
            tryCompare(AppModel.watchedFolders, "count", 2)
            compare(FolderFixture.storedPaths(), [paths[0], paths[2]])
        }

        function test_developerFilesSelectsSeveralFromTheKeys() {
            FolderFixture.setFolders([{ name: "src" }])
            const screen = make(filesComponent)
            // The rows come after the screen, as from a discovery.
            FolderFixture.setCandidates(threeCandidates)
            const move = findChild(screen, "moveToTrashButton")
            const list = findChild(screen, "candidateList")
            tryVerify(() => list.visible)
            verify(!move.enabled)
            verify(tabTo(list) > 0)
            // No row is current yet: the ring goes round the list.
            verify(findChild(list, "listFocusRing").visible)

            // A move selects the row alone; Shift extends from it; Control moves without selecting.
            press(Qt.Key_Down)
            compare(screen.selected, candidateIDs([0]))
            verify(move.enabled)
            press(Qt.Key_Down, Qt.ShiftModifier)
            compare(screen.selected.slice().sort(), candidateIDs([0, 1]))
            press(Qt.Key_Down, Qt.ShiftModifier)
            compare(screen.selected.slice().sort(), candidateIDs([0, 1, 2]))
            press(Qt.Key_Up, Qt.ShiftModifier)
            compare(screen.selected.slice().sort(), candidateIDs([0, 1]))
            // Space toggles the current row.
            press(Qt.Key_Space)
            compare(screen.selected.slice().sort(), candidateIDs([0]))
            press(Qt.Key_Down, Qt.ControlModifier)
            compare(list.currentIndex, 2)
            compare(screen.selected.slice().sort(), candidateIDs([0]))
            verify(!findChild(list, "listFocusRing").visible)
            // The current row, though not selected, is the one a screen reader is told has the focus.
            const focusedRows = [0, 1, 2].filter(index => findChild(findChild(screen, "candidate_" + index), "candidateRow").Accessible.focused)
            compare(focusedRows, [2])
            press(Qt.Key_Space)
            compare(screen.selected.slice().sort(), candidateIDs([0, 2]))
            press(Qt.Key_Home)
            compare(screen.selected, candidateIDs([0]))
            press(Qt.Key_End)
            compare(screen.selected, candidateIDs([2]))
            press(Qt.Key_A, Qt.ControlModifier)
            compare(screen.selected.slice().sort(), candidateIDs([0, 1, 2]))

            // "Move to Trash…" stands before the list; its dialog is worked from the keyboard:
            // Escape cancels, Tab reaches the move and Return presses it.
            verify(tabTo(move, true) > 0)
            press(Qt.Key_Space)
            const dialog = findChild(screen, "confirmation")
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Move 3 items to the Trash?")
            verify(findChild(dialog, "cancelMoveButton").activeFocus)
            verify(findChild(dialog, "cancelMoveButton").visualFocus, "Cancel shows its focus")
            press(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
            compare(screen.selected.length, 3)
            verify(list.activeFocus)

            verify(tabTo(move, true) > 0)
            press(Qt.Key_Return)
            tryVerify(() => dialog.opened)
            press(Qt.Key_Space)
            tryVerify(() => !dialog.visible)
            compare(screen.selected.length, 3)

            verify(tabTo(move, true) > 0)
            press(Qt.Key_Space)
            tryVerify(() => dialog.opened)
            const confirm = findChild(dialog, "confirmMoveButton")
            verify(tabTo(confirm) > 0)
            press(Qt.Key_Return)
            // Not on disk, so the provider refuses each: the rows stay, marked, and nothing is
            // selected any more.
            tryVerify(() => screen.selected.length === 0, 20000)
            for (let index = 0; index < 3; ++index)
                verify(findChild(findChild(screen, "candidate_" + index), "rowRemovalError").visible)
        }
    }
}
