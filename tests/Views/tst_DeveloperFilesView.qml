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
        DeveloperFilesView { anchors.fill: parent }
    }

    ViewTestCase {
        name: "DeveloperFilesView"

        readonly property var twoCandidates: [
            { name: "node_modules", folder: "/src/web", size: 3e9, rebuiltBy: "npm install, pnpm install, or yarn", modifiedMinutesAgo: 90 },
            { name: "target", folder: "/src/engine", size: 2e9 },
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
            FolderFixture.restore()
        }

        function makeScreen() {
            const screen = createTemporaryObject(screenComponent, host)
            verify(screen !== null)
            waitForRendering(screen)
            return screen
        }
        function text(item, name) {
            const child = findChild(item, name)
            return child !== null && child.visible ? child.text : null
        }
        // The list makes its rows when it next lays itself out: after a change of the model, and
        // when it first shows, once the layout has given it its height.
        function rowAt(screen, index) {
            tryVerify(() => findChild(screen, "candidate_" + index) !== null, 5000, "row " + index)
            return findChild(screen, "candidate_" + index)
        }
        function confirmationTitle(screen) {
            const dialog = findChild(screen, "confirmation")
            return dialog.title
        }
        function openConfirmation(screen) {
            mouseClick(findChild(screen, "moveToTrashButton"))
            const dialog = findChild(screen, "confirmation")
            tryVerify(() => dialog.opened)
            return dialog
        }

        function test_noWatchedFolderWinsOverCandidates() {
            FolderFixture.setCandidates(twoCandidates)
            const screen = makeScreen()
            const state = findChild(screen, "noFoldersState")
            verify(state.visible)
            verify(!findChild(screen, "candidateList").visible)
            verify(!findChild(screen, "emptyState").visible)
            compare(findChild(state, "emptyStateTitle").text, "Nothing to look through yet")
            compare(findChild(state, "emptyStateMessage").text,
                    "Add a watched folder and Tallowmere will list rebuildable build output it recognises.")
            compare(state.symbolName, "hammer")
            verify(!findChild(state, "emptyStateAction").visible)

            // The toolbar's Scan still starts a discovery, which finds nothing without folders.
            const scan = findChild(screen, "scanButton")
            verify(scan.enabled)
            mouseClick(scan)
            tryCompare(AppModel.developerCandidates, "count", 0)
            verify(state.visible)
        }

        function test_emptyStateFollowsTheDiscovery_data() {
            return [
                { tag: "never discovered", scanning: false, discovered: false, title: "Not scanned yet", action: "Scan", scanEnabled: true },
                { tag: "discovered, nothing found", scanning: false, discovered: true, title: "No recognised build output",
                  action: "Scan", scanEnabled: true },
                { tag: "first discovery", scanning: true, discovered: false, title: "Looking for build output\u2026", action: null,
                  scanEnabled: false },
                { tag: "discovering again", scanning: true, discovered: true, title: "Looking for build output\u2026", action: null,
                  scanEnabled: false },
            ]
        }
        function test_emptyStateFollowsTheDiscovery(data) {
            FolderFixture.setFolders([{ name: "src" }])
            FolderFixture.setScanningDeveloperFiles(data.scanning)
            FolderFixture.setDeveloperFilesDiscovered(data.discovered)
            const screen = makeScreen()
            const state = findChild(screen, "emptyState")
            verify(state.visible)
            compare(findChild(state, "emptyStateTitle").text, data.title)
            compare(findChild(state, "emptyStateMessage").text,
                    "Tallowmere only offers directories it recognises, such as node_modules, target or __pycache__. Unknown folders are never listed here.")
            compare(state.symbolName, "hammer")
            compare(text(state, "emptyStateAction"), data.action)
            compare(findChild(screen, "scanButton").enabled, data.scanEnabled)
            verify(!findChild(screen, "moveToTrashButton").enabled)
        }

        function test_rowsShowTheCandidatesInTheModelsOrder() {
            FolderFixture.setFolders([{ name: "src" }])
            FolderFixture.setCandidates(twoCandidates.concat([
                { name: "dist", folder: "/src/site", size: -5, rebuiltBy: "the project's build command" }]))
            const screen = makeScreen()
            verify(findChild(screen, "candidateList").visible)

            const first = rowAt(screen, 0)
            compare(text(first, "rowTitle"), "node_modules")
            compare(text(first, "rowSize"), Format.estimatedBytes(3e9))
            compare(text(first, "rowFolder"), "/src/web")
            compare(text(first, "rowWhatItIs"), "Installed npm dependencies")
            compare(text(first, "rowRebuiltBy"), "Rebuilt by npm install, pnpm install, or yarn \u00b7 last changed 1 hr. ago")
            verify(!findChild(first, "rowRemovalError").visible)

            // Without a command: three lines and no date.
            const second = rowAt(screen, 1)
            compare(text(second, "rowTitle"), "target")
            compare(text(second, "rowRebuiltBy"), null)

            // A command without a date; a negative size shows as zero.
            const third = rowAt(screen, 2)
            compare(text(third, "rowRebuiltBy"), "Rebuilt by the project's build command \u00b7 last changed Never")
            compare(text(third, "rowSize"), Format.estimatedBytes(0))
        }

        function test_theChangeTimeMovesOnWhileShown() {
            FolderFixture.setFolders([{ name: "src" }])
            FolderFixture.setCandidates([{ name: "dist", folder: "/src/site", size: 1e6, rebuiltBy: "npm run build",
                                           modifiedMinutesAgo: 3 }])
            const screen = makeScreen()
            compare(text(rowAt(screen, 0), "rowRebuiltBy"), "Rebuilt by npm run build \u00b7 last changed 3 min. ago")
            ViewFixture.passMinutes(1)
            compare(text(rowAt(screen, 0), "rowRebuiltBy"), "Rebuilt by npm run build \u00b7 last changed 4 min. ago")
        }

        function test_confirmationCountsTheSelection() {
            FolderFixture.setFolders([{ name: "src" }])
            FolderFixture.setCandidates(twoCandidates)
            const screen = makeScreen()
            const move = findChild(screen, "moveToTrashButton")
            verify(!move.enabled)

            mouseClick(rowAt(screen, 1))
            verify(move.enabled)
            let dialog = openConfirmation(screen)
            compare(dialog.title, "Move 1 item to the Trash?")
            compare(findChild(dialog, "confirmationMessage").text,
                    "These are build products, not source. They stay in the Trash until you empty it, and the listed command rebuilds them.")
            // Cancel changes neither the selection nor the list.
            mouseClick(findChild(dialog, "cancelMoveButton"))
            tryVerify(() => !dialog.visible)
            compare(screen.selected, ["/src/engine/target"])
            compare(AppModel.developerCandidates.count, 2)

            mouseClick(rowAt(screen, 0), 5, 5, Qt.LeftButton, Qt.ControlModifier)
            compare(screen.selected.length, 2)
            dialog = openConfirmation(screen)
            compare(dialog.title, "Move 2 items to the Trash?")
            mouseClick(findChild(dialog, "cancelMoveButton"))
            tryVerify(() => !dialog.visible)

            // A plain click selects one row again; shift extends from it.
            mouseClick(rowAt(screen, 1))
            compare(screen.selected, ["/src/engine/target"])
            mouseClick(rowAt(screen, 0), 5, 5, Qt.LeftButton, Qt.ShiftModifier)
            compare(screen.selected.sort(), ["/src/engine/target", "/src/web/node_modules"])
        }

        function test_aNewListForgetsTheAnchorAndTheRowsItNoLongerHolds() {
            FolderFixture.setFolders([{ name: "src" }])
            const four = twoCandidates.concat([{ name: "dist", folder: "/src/site", size: 1e9 },
                                               { name: "build", folder: "/src/tool", size: 5e8 }])
            FolderFixture.setCandidates(four)
            const screen = makeScreen()
            mouseClick(rowAt(screen, 0))
            mouseClick(rowAt(screen, 3), 5, 5, Qt.LeftButton, Qt.ControlModifier)
            compare(screen.selected.length, 2)

            // A scan finds two of them only: the one still listed stays selected.
            FolderFixture.setCandidates(twoCandidates)
            compare(AppModel.developerCandidates.count, 2)
            compare(screen.selected, ["/src/web/node_modules"])

            // Shift has no anchor to extend from: the row is selected alone, and becomes the anchor.
            mouseClick(rowAt(screen, 1), 5, 5, Qt.LeftButton, Qt.ShiftModifier)
            compare(screen.selected, ["/src/engine/target"])
            mouseClick(rowAt(screen, 0), 5, 5, Qt.LeftButton, Qt.ShiftModifier)
            compare(screen.selected.sort(), ["/src/engine/target", "/src/web/node_modules"])
            const dialog = openConfirmation(screen)
            compare(dialog.title, "Move 2 items to the Trash?")
            mouseClick(findChild(dialog, "cancelMoveButton"))
            tryVerify(() => !dialog.visible)
        }

        function test_discoveryKeepsTheRowsShownUntilItsResult() {
            FolderFixture.setFolders([{ name: "src" }])
            FolderFixture.setCandidates(twoCandidates)
            FolderFixture.setScanningDeveloperFiles(true)
            const screen = makeScreen()
            verify(findChild(screen, "candidateList").visible)
            compare(AppModel.developerCandidates.count, 2)
            verify(!findChild(screen, "scanButton").enabled)
            verify(!findChild(screen, "emptyState").visible)
        }

        function test_aFailedMoveKeepsTheRowMarkedAndClearsTheSelection() {
            FolderFixture.setFolders([{ name: "src" }])
            // Found by no discovery, and not on disk: the provider refuses to move them.
            FolderFixture.setCandidates(twoCandidates)
            const screen = makeScreen()
            mouseClick(rowAt(screen, 0))
            const dialog = openConfirmation(screen)
            mouseClick(findChild(dialog, "confirmMoveButton"))
            tryVerify(() => screen.selected.length === 0, 20000)
            compare(AppModel.developerCandidates.count, 2)
            const first = rowAt(screen, 0)
            verify(findChild(first, "rowRemovalError").visible)
            verify(text(first, "rowRemovalErrorText").length > 0)
            verify(!findChild(rowAt(screen, 1), "rowRemovalError").visible)
            verify(!findChild(screen, "moveToTrashButton").enabled)
        }

        function test_confirmedMoveTakesTheFolderToTheTrash() {
            const modules = FolderFixture.makeBuildOutput()
            const screen = makeScreen()
            const state = findChild(screen, "emptyState")
            verify(state.visible)
            // Appearing looked for nothing, and the screen does not claim there is nothing.
            compare(findChild(state, "emptyStateTitle").text, "Not scanned yet")
            verify(!AppModel.hasDiscoveredDeveloperFiles)
            mouseClick(findChild(state, "emptyStateAction"))
            tryCompare(AppModel.developerCandidates, "count", 1, 20000)
            tryVerify(() => !AppModel.isScanningDeveloperFiles)
            const item = rowAt(screen, 0)
            compare(text(item, "rowTitle"), "node_modules")
            compare(text(item, "rowFolder"), modules.substring(0, modules.lastIndexOf("/")))

            mouseClick(item)
            const dialog = openConfirmation(screen)
            compare(dialog.title, "Move 1 item to the Trash?")
            verify(FolderFixture.trashedNames().indexOf("node_modules") < 0)
            mouseClick(findChild(dialog, "confirmMoveButton"))
            tryVerify(() => screen.selected.length === 0, 20000)
            verify(!FolderFixture.exists(modules))
            verify(FolderFixture.trashedNames().indexOf("node_modules") >= 0)
            compare(AppModel.developerCandidates.count, 0)
            verify(state.visible)
            compare(findChild(state, "emptyStateTitle").text, "No recognised build output")
        }
    }
}
