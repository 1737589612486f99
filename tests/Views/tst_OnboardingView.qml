import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

Item {
    id: host
    width: 520
    height: 480

    Component {
        id: sheetComponent
        OnboardingView {}
    }

    SignalSpy {
        id: doneSpy
        signalName: "done"
    }

    ViewTestCase {
        name: "OnboardingView"

        function init() {
            failOnWarnings()
            SettingsFixture.reset()
            FolderImporter.reset()
        }
        function cleanup() {
            SettingsFixture.reset()
            FolderImporter.reset()
        }

        function makeSheet() {
            const sheet = createTemporaryObject(sheetComponent, host)
            doneSpy.target = sheet
            doneSpy.clear()
            waitForRendering(sheet)
            return sheet
        }

        function rowTexts(sheet) {
            const list = findChild(sheet, "folderRows")
            const texts = []
            // The rows scroll: each is brought into view before it is read.
            for (let i = 0; i < list.count; ++i) {
                list.positionViewAtIndex(i, ListView.Contain)
                list.forceLayout()
                texts.push(list.itemAtIndex(i).text)
            }
            return texts
        }

        function test_firstRun() {
            const sheet = makeSheet()
            compare(sheet.implicitWidth, 520)
            compare(sheet.implicitHeight, 480)
            compare(findChild(sheet, "onboardingTitle").text, "Tallowmere")
            compare(findChild(sheet, "onboardingTagline").text, "Keep your work. Lose the clutter.")
            compare(findChild(sheet, "onboardingIntro").text,
                    "Tallowmere watches your disk, works out which Git worktrees and developer folders are responsible, and preserves unfinished work before removing anything.")
            compare(findChild(sheet, "requirements").text, "Tallowmere needs Git, and the GitHub CLI for pull requests.")
            verify(findChild(sheet, "addFolderButton").visible)
            compare(findChild(sheet, "addFolderButton").text, "Add folder…")
            verify(!findChild(sheet, "addAnotherButton").visible)
            compare(rowTexts(sheet), [])
            verify(!findChild(sheet, "onboardingDone").enabled)
            compare(findChild(sheet, "notificationsButton").text, "Enable notifications")
            verify(findChild(sheet, "notificationsButton").enabled)
            // Return does nothing without a folder.
            sheet.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(doneSpy.count, 0)
            verify(!AppModel.settings.hasCompletedOnboarding)
        }

        function test_threeFoldersAreAddedInTheImportersOrder() {
            const paths = SettingsFixture.makeFolders(3)
            const chosen = [paths[2], paths[0], paths[1]]
            const sheet = makeSheet()
            FolderImporter.chooseNext(chosen)
            mouseClick(findChild(sheet, "addFolderButton"))
            compare(FolderImporter.openCount, 1)
            tryVerify(() => findChild(sheet, "onboardingDone").enabled)
            tryCompare(AppModel.watchedFolders, "count", 3)
            // The rows that do not fit scroll, and the scroll bar says so before anything scrolls.
            const list = findChild(sheet, "folderRows")
            tryVerify(() => list.contentHeight > list.height)
            const bar = list.ScrollBar.vertical
            verify(!bar.active)
            verify(bar.visible && bar.contentItem.opacity > 0 && bar.size < 1)
            compare(rowTexts(sheet), chosen)
            // However many folders, the sheet keeps its size and "Done" stays inside its margin.
            const done = findChild(sheet, "onboardingDone")
            verify(done.mapToItem(sheet, 0, done.height).y <= sheet.height - 20)
            verify(!findChild(sheet, "addFolderButton").visible)
            verify(findChild(sheet, "addAnotherButton").visible)
            compare(findChild(sheet, "addAnotherButton").text, "Add another…")

            // An already watched folder adds no second row.
            FolderImporter.chooseNext([paths[0]])
            mouseClick(findChild(sheet, "addAnotherButton"))
            compare(FolderImporter.openCount, 2)
            ViewFixture.settle()
            tryVerify(() => !AppModel.isRefreshingWorktrees)
            compare(rowTexts(sheet), chosen)
        }

        // A long folder is one line, cut in the middle so both ends of the path show.
        function test_aLongFolderIsOneLineCutInTheMiddle() {
            const path = "/home/dev/" + "a-folder-with-a-long-name/".repeat(8) + "repositories"
            const sheet = makeSheet()
            SettingsFixture.setWatchedFolders([{ path: path }])
            const list = findChild(sheet, "folderRows")
            tryVerify(() => list.count === 1 && list.itemAtIndex(0) !== null)
            waitForRendering(list)
            const row = list.itemAtIndex(0)
            const text = findChild(row, "symbolLabelText")
            compare(text.text, path)
            tryVerify(() => text.width > 0)
            verify(text.width <= list.width)
            compare(text.lineCount, 1)
            verify(text.truncated)
            compare(text.elide, Text.ElideMiddle)
            rowMetrics.font = text.font
            verify(text.height < 2 * rowMetrics.height, "drawn " + text.height + " high, a line is " + rowMetrics.height)
        }
        FontMetrics {
            id: rowMetrics
        }

        function test_aDismissedImporterChangesNothing() {
            const sheet = makeSheet()
            FolderImporter.dismissNext()
            mouseClick(findChild(sheet, "addFolderButton"))
            compare(FolderImporter.openCount, 1)
            ViewFixture.settle()
            compare(AppModel.watchedFolders.count, 0)
            verify(!findChild(sheet, "onboardingDone").enabled)
        }

        function test_doneRecordsCompletionThenCloses() {
            const sheet = makeSheet()
            let storedWhenDone = false
            const record = () => storedWhenDone = AppModel.settings.hasCompletedOnboarding
            sheet.done.connect(record)
            SettingsFixture.setWatchedFolders([{ path: "/home/dev/src" }])
            verify(findChild(sheet, "onboardingDone").enabled)
            mouseClick(findChild(sheet, "onboardingDone"))
            compare(doneSpy.count, 1)
            verify(storedWhenDone)
            verify(AppModel.settings.hasCompletedOnboarding)
        }

        function test_returnCompletesWithAFolder() {
            const sheet = makeSheet()
            SettingsFixture.setWatchedFolders([{ path: "/home/dev/src" }])
            sheet.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(doneSpy.count, 1)
            verify(AppModel.settings.hasCompletedOnboarding)
        }

        // Return presses the focused button, whose ring shows, rather than "Done"; with nothing
        // focused it is "Done".
        function test_returnPressesTheFocusedButtonBeforeDone() {
            SettingsFixture.setGrantsNotifications(true)
            const sheet = makeSheet()
            SettingsFixture.setWatchedFolders([{ path: "/home/dev/src" }])
            const button = findChild(sheet, "notificationsButton")
            verify(tabTo(button) > 0)
            verify(button.visualFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => AppModel.settings.notificationsEnabled)
            compare(doneSpy.count, 0)
            verify(!AppModel.settings.hasCompletedOnboarding)
        }

        // A highlighted button looks like any other until the keyboard's focus reaches it, and
        // then shows a ring; the focus moving on takes the ring with it.
        function test_highlightedButtonsShowARingOnlyWithTheFocus() {
            const sheet = makeSheet()
            const plain = findChild(sheet, "notificationsButton")
            const ringShown = button => {
                const ring = findChild(button, "focusRing")
                return ring !== null && ring.visible
            }
            const check = name => {
                const button = findChild(sheet, name)
                verify(!ringShown(button), name)
                compare(String(button.background.border.color), String(plain.background.border.color), name)
                verify(tabTo(button) > 0, name)
                verify(ringShown(button), name + " shows its focus")
                keyClick(Qt.Key_Tab)
                verify(!button.activeFocus, name)
                verify(!ringShown(button), name + " after the focus left")
            }
            check("addFolderButton")
            SettingsFixture.setWatchedFolders([{ path: "/home/dev/src" }])
            sheet.forceActiveFocus()
            check("onboardingDone")
        }

        // Every control, one after the other, from the keyboard alone.
        function test_everyControlIsReachedAndPressedByKeys() {
            const folders = SettingsFixture.makeFolders(2)
            SettingsFixture.setGrantsNotifications(true)
            SettingsFixture.setLoginItem(false, false)
            const sheet = makeSheet()
            const press = (name, key) => {
                const control = findChild(sheet, name)
                verify(tabTo(control) > 0, name)
                verify(control.visualFocus, name + " shows its focus")
                keyClick(key)
            }
            FolderImporter.chooseNext([folders[0]])
            press("addFolderButton", Qt.Key_Return)
            tryCompare(AppModel.watchedFolders, "count", 1)
            FolderImporter.chooseNext([folders[1]])
            press("addAnotherButton", Qt.Key_Space)
            tryCompare(AppModel.watchedFolders, "count", 2)
            press("notificationsButton", Qt.Key_Space)
            tryVerify(() => AppModel.settings.notificationsEnabled)
            press("launchAtLoginSwitch", Qt.Key_Return)
            tryVerify(() => SettingsFixture.loginItem())
            compare(doneSpy.count, 0)
            press("onboardingDone", Qt.Key_Return)
            compare(doneSpy.count, 1)
            verify(AppModel.settings.hasCompletedOnboarding)
        }

        function test_notificationsButtonFollowsTheSettingOnly() {
            AppModel.settings.notificationsEnabled = true
            SettingsFixture.setNotificationsDenied(true)
            const sheet = makeSheet()
            const button = findChild(sheet, "notificationsButton")
            compare(button.text, "Notifications enabled")
            verify(!button.enabled)
            AppModel.settings.notificationsEnabled = false
            compare(button.text, "Enable notifications")
            verify(button.enabled)
            SettingsFixture.setGrantsNotifications(true)
            mouseClick(button)
            tryVerify(() => AppModel.settings.notificationsEnabled)
            compare(button.text, "Notifications enabled")
            verify(!button.enabled)
        }

        function test_launchAtLoginShowsTheLoginItem() {
            SettingsFixture.setLoginItem(true, false)
            const sheet = makeSheet()
            const toggle = findChild(sheet, "launchAtLoginSwitch")
            compare(toggle.text, "Launch at login")
            verify(toggle.checked)
            mouseClick(toggle)
            tryVerify(() => !SettingsFixture.loginItem())
            tryVerify(() => !toggle.checked)
        }
    }
}
