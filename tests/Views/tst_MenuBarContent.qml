import QtQuick
import QtTest
import Tallowmere
import TallowmereTesting

Item {
    id: host
    width: 300
    height: 480

    Component {
        id: contentComponent
        MenuBarContentView {}
    }

    ViewTestCase {
        name: "MenuBarContent"

        function init() {
            failOnWarnings()
            SettingsFixture.reset()
            DesktopServices.clear()
        }
        function cleanup() {
            SettingsFixture.reset()
        }

        function makeContent() {
            const content = createTemporaryObject(contentComponent, host)
            waitForRendering(content)
            return content
        }

        function visibleActions(content) {
            const titles = []
            for (const name of ["panelScan", "panelReview", "panelOpen", "panelUpdates", "panelMonitoring", "panelQuit"]) {
                const action = findChild(content, name)
                if (action.visible)
                    titles.push(action.text)
            }
            return titles
        }

        function test_beforeTheFirstReading() {
            ViewFixture.clearStorage()
            const content = makeContent()
            compare(findChild(content, "panelFree").text, "—")
            compare(findChild(content, "panelCapacity").text, "free of —")
            const badge = findChild(content, "panelLevel")
            compare(badge.title, "Healthy")
            compare(badge.symbolName, "checkmark.circle")
        }

        function test_headerWithAReading_data() {
            return [
                { tag: "normal", free: 300e9, title: "Healthy", symbol: "checkmark.circle" },
                { tag: "warning", free: 100e9, title: "Low space", symbol: "exclamationmark.triangle" },
                { tag: "critical", free: 20e9, title: "Critically low", symbol: "exclamationmark.octagon" },
            ]
        }
        function test_headerWithAReading(data) {
            ViewFixture.setStorage(data.free, 500e9)
            const content = makeContent()
            compare(findChild(content, "panelFree").text, Format.bytes(data.free))
            compare(findChild(content, "panelCapacity").text, "free of " + Format.bytes(500e9))
            const badge = findChild(content, "panelLevel")
            compare(badge.title, data.title)
            compare(badge.symbolName, data.symbol)
            compare(badge.tint, Theme.storageLevelTint(AppModel.storageLevel))
        }

        function test_summaryRows() {
            const content = makeContent()
            const reclaimable = findChild(content, "panelReclaimable")
            compare(reclaimable.label, "Looks reclaimable")
            compare(reclaimable.Accessible.name, "Looks reclaimable, " + Format.estimatedBytes(AppModel.estimatedReclaimableBytes))
            const attention = findChild(content, "panelAttention")
            compare(attention.label, "Need attention")
            compare(attention.Accessible.name, "Need attention, " + AppModel.worktreesNeedingAttention.length)
            // No folder with a known size: two rows only.
            SettingsFixture.setWatchedFolders([{ path: "/home/dev/src" }])
            verify(!findChild(content, "panelLargestFolder").visible)
            SettingsFixture.setWatchedFolders([{ path: "/home/dev/src", size: 5e9 }, { path: "/home/dev/work", size: 9e9 },
                                               { path: "/home/dev/big" }])
            const largest = findChild(content, "panelLargestFolder")
            verify(largest.visible)
            compare(largest.label, "work")
            compare(largest.Accessible.name, "work, " + Format.estimatedBytes(9e9))
        }

        function test_nothingToReclaimOrAttendTo() {
            ViewFixture.setWorktrees([])
            const content = makeContent()
            compare(findChild(content, "panelReclaimable").Accessible.name, "Looks reclaimable, " + Format.estimatedBytes(0))
            verify(Format.estimatedBytes(0).startsWith("~"))
            compare(findChild(content, "panelAttention").Accessible.name, "Need attention, 0")
        }

        function test_actionsInOrderAndNeverDisabled() {
            const content = makeContent()
            compare(visibleActions(content), ["Scan now", "Review cleanup", "Open Tallowmere", "Resume monitoring",
                                              "Quit Tallowmere"])
            SettingsFixture.setUpdatesConfigured(true)
            compare(visibleActions(content), ["Scan now", "Review cleanup", "Open Tallowmere", "Check for updates…",
                                              "Resume monitoring", "Quit Tallowmere"])
            mouseClick(findChild(content, "panelUpdates"))
            compare(SettingsFixture.updateChecks(), 1)
            SettingsFixture.setUpdatesConfigured(false)
            verify(!findChild(content, "panelUpdates").visible)
            for (const name of ["panelScan", "panelReview", "panelOpen", "panelUpdates", "panelMonitoring", "panelQuit"])
                verify(findChild(content, name).enabled, name)
            compare(findChild(content, "panelScan").symbolName, "arrow.clockwise")
            compare(findChild(content, "panelReview").symbolName, "checklist")
            compare(findChild(content, "panelOpen").symbolName, "macwindow")
            compare(findChild(content, "panelUpdates").symbolName, "arrow.down.circle")
            compare(findChild(content, "panelQuit").symbolName, "power")
        }

        function test_reviewAndOpenShowTheWindowAndSelectNothing() {
            const content = makeContent()
            mouseClick(findChild(content, "panelReview"))
            mouseClick(findChild(content, "panelOpen"))
            compare(DesktopServices.calls, ["showMainWindow", "showMainWindow"])
        }

        function test_quitByButtonAndShortcut() {
            const content = makeContent()
            mouseClick(findChild(content, "panelQuit"))
            host.Window.window.requestActivate()
            tryVerify(() => host.Window.active)
            keyClick(Qt.Key_Q, Qt.ControlModifier)
            compare(DesktopServices.calls, ["quit", "quit"])
            verify(!findChild(content, "panelQuitPending").visible)
        }

        function test_resumeWritesTheSettingThenStartsMonitoring() {
            const content = makeContent()
            const row = findChild(content, "panelMonitoring")
            verify(!AppModel.settings.monitoringEnabled)
            compare(row.text, "Resume monitoring")
            compare(row.symbolName, "play.circle")
            mouseClick(row)
            verify(AppModel.settings.monitoringEnabled)
            verify(AppModel.isMonitoring)
            compare(row.text, "Pause monitoring")
            compare(row.symbolName, "pause.circle")
            mouseClick(row)
            verify(!AppModel.isMonitoring)
            verify(!AppModel.settings.monitoringEnabled)
            compare(row.text, "Resume monitoring")
        }

        // Tab and the arrows go through the commands with a ring on the focused one; Return or
        // Space presses it.
        function test_everyCommandIsReachedAndPressedByKeys() {
            SettingsFixture.setUpdatesConfigured(true)
            const content = makeContent()
            const order = ["panelScan", "panelReview", "panelOpen", "panelUpdates", "panelMonitoring", "panelQuit"]
            const ringOf = name => findChild(findChild(content, name), "focusRing")
            const focusedName = () => host.Window.activeFocusItem ? host.Window.activeFocusItem.objectName : ""
            for (const name of order) {
                keyClick(Qt.Key_Tab)
                compare(focusedName(), name)
                verify(ringOf(name).visible, name)
                for (const other of order)
                    verify(other === name || !ringOf(other).visible, other)
            }
            for (let index = order.length - 2; index >= 0; --index) {
                keyClick(Qt.Key_Up)
                compare(focusedName(), order[index])
                verify(ringOf(order[index]).visible, order[index])
            }
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(focusedName(), "panelOpen")
            keyClick(Qt.Key_Return)
            compare(DesktopServices.calls, ["showMainWindow"])
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            compare(SettingsFixture.updateChecks(), 1)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            verify(AppModel.isMonitoring)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            compare(DesktopServices.calls, ["showMainWindow", "quit"])
        }

        function test_scanNowReadsTheStorageFirst() {
            const content = makeContent()
            mouseClick(findChild(content, "panelScan"))
            tryVerify(() => ViewFixture.events().length > 0)
            compare(ViewFixture.events()[0], "storage")
        }
    }
}
