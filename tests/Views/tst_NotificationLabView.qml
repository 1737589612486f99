import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

Item {
    id: host
    width: 900
    height: 2000

    Component {
        id: labComponent
        NotificationLabView { anchors.fill: parent }
    }

    ViewTestCase {
        name: "NotificationLabView"

        function init() {
            failOnWarnings()
            ViewFixture.reset()
            LabFixture.reset()
        }
        function cleanup() {
            LabFixture.reset()
        }

        function makeView() {
            const view = createTemporaryObject(labComponent, host)
            waitForRendering(view)
            tryCompare(valueOf(view, "statusRow"), "text", "Authorized")
            return view
        }
        function valueOf(view, rowName) {
            return findChild(findChild(view, rowName), "value")
        }
        function row(view, kind) {
            return findChild(view, "preview_" + kind)
        }
        function click(item) {
            verify(item !== null)
            mouseClick(item)
        }
        function lastAction(view) {
            return findChild(view, "lastAction").text
        }

        function test_permissionRowsAndTheBlockingNoticeOnlyWhenDenied() {
            const view = makeView()
            compare(findChild(view, "statusRow").label, "Status")
            compare(findChild(view, "deliveredRow").label, "Open on the desktop")
            compare(findChild(view, "pendingRow").label, "Scheduled")
            compare(valueOf(view, "deliveredRow").text, "0")
            compare(valueOf(view, "pendingRow").text, "0")
            compare(findChild(view, "blockedNotice").visible, false)
            compare(findChild(view, "lastActionSection").visible, false)

            LabFixture.setAuthorization("denied")
            click(findChild(view, "refreshStatusButton"))
            tryCompare(valueOf(view, "statusRow"), "text", "Denied")
            compare(findChild(view, "blockedNotice").visible, true)
            compare(findChild(view, "blockedNoticeText").text,
                    "No notification server answers on the session bus, so Tallowmere's notifications are off. "
                    + "Start your desktop's notification server (or a daemon such as dunst), then refresh the status.")
            // The model's own refusal notice waits for a refused delivery.
            compare(findChild(view, "refusedNotice").visible, false)
        }

        function test_delayChoicesDefaultToFiveSeconds() {
            const view = makeView()
            const picker = findChild(view, "delayPicker")
            compare(picker.count, 5)
            const titles = []
            for (let i = 0; i < picker.count; ++i)
                titles.push(picker.textAt(i))
            compare(titles, ["Immediately", "3 seconds", "5 seconds", "10 seconds", "30 seconds"])
            compare(picker.currentText, "5 seconds")
            compare(findChild(view, "delayNote").text,
                    "Tallowmere holds a delayed notification and hands it to the desktop's notification server when it is due, "
                    + "so it still arrives after you minimise or hide the window; it is dropped if Tallowmere quits first. "
                    + "Useful for seeing the banner exactly as it appears in normal use.")
            picker.currentIndex = 0
            picker.activated(0)
            compare(view.lab.delaySeconds, 0)
            compare(picker.currentText, "Immediately")
        }

        function test_previewRowsShowTheSampleAndItsButtons() {
            const view = makeView()
            const warning = row(view, "storage.warning")
            compare(findChild(warning, "previewTitle").text, "Warning threshold crossed")
            compare(findChild(warning, "previewDetail").text, "Posted when free space first falls below the warning threshold.")
            verify(findChild(warning, "previewSample").text.startsWith("\u201CStorage running low\u201D \u2014 "))
            compare(findChild(warning, "previewActions").text, "Actions: Review cleanup, Snooze 1 hour, Snooze 1 day, Ignore this incident")
            compare(findChild(row(view, "cleanup.completed"), "previewActions").text, "Actions: Review cleanup")
            compare(findChild(row(view, "folder.growth"), "previewDetail").text, "More than 5 GB or 25% growth inside 24 hours.")
        }

        function test_sendingAtOnceReportsTheCount() {
            const view = makeView()
            view.lab.delaySeconds = 0
            click(findChild(row(view, "storage.critical"), "sendButton"))
            tryCompare(findChild(view, "lastAction"), "text", "Sent Critical threshold crossed. 1 open on the desktop.")
            compare(findChild(view, "lastActionSection").visible, true)
            compare(valueOf(view, "deliveredRow").text, "1")
            compare(findChild(view, "countdownRow").visible, false)
        }

        function test_aDelayedSendCountsDownThenFires() {
            const view = makeView()
            click(findChild(row(view, "folder.growth"), "sendButton"))
            tryCompare(findChild(view, "countdownRow"), "visible", true)
            compare(findChild(view, "countdownText").text, "Rapid growth anomaly in 5.0s")
            compare(findChild(view, "countdownNote").visible, true)
            compare(lastAction(view), "Rapid growth anomaly scheduled in 5s \u2014 minimise the window to watch it arrive.")
            LabFixture.advanceClock(2000)
            tryCompare(findChild(view, "countdownText"), "text", "Rapid growth anomaly in 3.0s")
            fuzzyCompare(findChild(view, "countdownProgress").value, 0.4, 1e-9)
            LabFixture.advanceClock(3000)
            tryCompare(findChild(view, "countdownText"), "text", "Rapid growth anomaly fired")
            LabFixture.advanceClock(500)
            tryCompare(findChild(view, "countdownRow"), "visible", false)
            compare(findChild(view, "countdownNote").visible, false)
            compare(valueOf(view, "pendingRow").text, "1")
        }

        function test_cancelWithdrawsWhatIsScheduled() {
            const view = makeView()
            click(findChild(view, "sendAllSixButton"))
            tryCompare(findChild(view, "lastAction"), "text", "Sent all six. 0 open on the desktop.")
            compare(valueOf(view, "pendingRow").text, "6")
            compare(findChild(view, "countdownText").text, "Six notifications in 5.0s")
            click(findChild(view, "cancelCountdownButton"))
            tryCompare(findChild(view, "lastAction"), "text", "Cancelled before it fired.")
            tryCompare(valueOf(view, "pendingRow"), "text", "0")
            compare(findChild(view, "countdownRow").visible, false)
        }

        function test_sameIncidentTwiceShowsOne() {
            const view = makeView()
            view.lab.delaySeconds = 0
            click(findChild(view, "sendTwiceButton"))
            tryCompare(findChild(view, "lastAction"), "text",
                       "Sent twice with one identifier \u2014 1 shown, because the second replaces the first rather than stacking.")
            compare(LabFixture.shownCount(), 2)
            compare(valueOf(view, "deliveredRow").text, "1")
        }

        function test_aRefusedSendShowsBothNotices() {
            const view = makeView()
            LabFixture.setAuthorization("denied")
            click(findChild(row(view, "cleanup.failed"), "sendButton"))
            tryVerify(() => lastAction(view).startsWith("Cleanup failed, work is safe failed: "))
            tryCompare(findChild(view, "blockedNotice"), "visible", true)
            compare(findChild(view, "refusedNotice").visible, true)
            compare(findChild(view, "refusedNoticeText").text,
                    "Delivery was refused: no notification server answered. Start one, "
                    + "or turn notifications on in your desktop's notification settings.")
            compare(findChild(view, "countdownRow").visible, false)
        }
    }
}
