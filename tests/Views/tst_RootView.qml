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
        id: rootComponent
        RootView { anchors.fill: parent }
    }
    Component {
        id: smallestComponent
        // The main window's least size.
        RootView { width: 720; height: 480 }
    }

    ViewTestCase {
        name: "RootView"

        function sectionRows(root) {
            const list = findChild(root, "sectionList")
            const rows = []
            for (let i = 0; i < list.count; ++i) {
                list.currentIndex = i
                rows.push(list.currentItem)
            }
            return rows
        }

        function test_sidebarListsEightSectionsWithoutTheLab() {
            const root = createTemporaryObject(rootComponent, host)
            const list = findChild(root, "sectionList")
            compare(list.count, 8)
            const titles = []
            for (let i = 0; i < Sections.visible.length; ++i)
                titles.push(Sections.visible[i].title)
            compare(titles, ["Overview", "Worktrees", "Watched Folders", "Developer Files", "Recovery",
                             "History", "Integrations", "Preferences"])
            compare(findChild(root, "section_notificationLab"), null)
        }

        function test_aFileThatCouldNotBeReadIsSaidAboveTheSection() {
            ViewFixture.reset()
            const root = createTemporaryObject(rootComponent, host)
            const banner = findChild(root, "unreadableFilesBanner")
            verify(!banner.visible)

            // Said as it is: a file name is never read as markup.
            const path = "/data/<b>watched</b>-folders.json"
            ViewFixture.noteUnreadableFile(path, "unterminated object at offset 12", "")
            tryVerify(() => banner.visible)
            const message = () => findChild(banner, "unreadableFileMessage")
            compare(message().text, "Could not read \u201c" + path + "\u201d: unterminated object at offset 12. Tallowmere started "
                    + "without what it holds; it is set aside beside itself, never overwritten, before anything is saved there.")
            compare(message().textFormat, Text.PlainText)

            ViewFixture.noteUnreadableFile(path, "unterminated object at offset 12", path + ".unreadable-20260101T000000Z")
            const setAside = "Could not read \u201c" + path + "\u201d: unterminated object at offset 12. Tallowmere started "
                    + "without what it holds and set it aside as \u201c" + path + ".unreadable-20260101T000000Z\u201d."
            tryVerify(() => message() !== null && message().text === setAside)
            ViewFixture.reset()
            tryVerify(() => !banner.visible)
        }

        function test_clickingARowShowsItsSection() {
            const root = createTemporaryObject(rootComponent, host)
            waitForRendering(root)
            const row = findChild(root, "section_history")
            mouseClick(row)
            compare(root.selection, "history")
            compare(findChild(root, "sectionTitle").text, "History")
            compare(findChild(root, "sectionList").currentItem, row)
        }

        // In the smallest window every section shows its controls and texts inside the window,
        // worktrees listed and one of them in the detail, and the overview with its longest
        // texts: five digits of free space, a day's change and a forecast from a falling week.
        function test_everySectionFitsTheSmallestWindow() {
            verify(WorktreeFixture.loadRepositories())
            const week = []
            for (let hours = 6 * 24; hours >= 0; hours -= 6)
                week.push([hours * 60, 150e9 - (6 * 24 - hours) * 0.2e9])
            ViewFixture.setHistory(week)
            ViewFixture.setStorage(199.99e9, 500e9)
            try {
                const root = createTemporaryObject(smallestComponent, host)
                for (const section of Sections.all) {
                    root.selection = section
                    const screen = findChild(root, "detail").item
                    if (section === "worktrees") {
                        screen.listing.selection = WorktreeFixture.idOf("feature")
                        tryVerify(() => findChild(screen, "detailRepository") !== null)
                    }
                    if (section === "overview")
                        verify(findChild(root, "heroTrend").visible && findChild(root, "heroForecast").visible)
                    waitForRendering(root)
                    compare(pastRightEdge(root, root), [], section)
                }
            } finally {
                ViewFixture.reset()
                WorktreeFixture.restore()
            }
        }

        // Opened at the default size and then made smaller and larger again (as snapping the
        // window to half a screen and back does), every section lays itself out for the size it
        // has: each control and text stays inside the window, and inside the list or pane that
        // clips it. The worktrees with one of them shown in the detail, a draft pull request
        // and the longest sizes and counts in the list; the overview with its longest texts.
        function test_everySectionFitsAfterTheWindowIsResized_data() {
            const rows = Sections.all.map(section => ({ tag: section, section: section }))
            rows.push({ tag: "history with a receipt shown", section: "history", showsReceipt: true })
            rows.push({ tag: "worktrees, the divider dragged", section: "worktrees", dragged: true })
            rows.push({ tag: "history, the divider dragged", section: "history", showsReceipt: true, dragged: true })
            return rows
        }
        function test_everySectionFitsAfterTheWindowIsResized(data) {
            verify(WorktreeFixture.loadRepositories())
            const agent = WorktreeFixture.idOf("agent")
            WorktreeFixture.setPullRequest(agent, 12345, "draft", "https://github.com/o/r/pull/12345")
            WorktreeFixture.setSafety(agent, "committedButUnpushed")
            WorktreeFixture.setSize(agent, 999.9e9)
            const feature = WorktreeFixture.idOf("feature")
            WorktreeFixture.setSafety(feature, "cleanDisposable")
            WorktreeFixture.setSize(feature, 888.8e9)
            const week = []
            for (let hours = 6 * 24; hours >= 0; hours -= 6)
                week.push([hours * 60, 150e9 - (6 * 24 - hours) * 0.2e9])
            ViewFixture.setHistory(week)
            ViewFixture.setStorage(199.99e9, 500e9)
            const receipts = HistoryFixture.setReceipts([{
                repositoryName: "orbit",
                worktreePath: "/home/dev/src/orbit-render-cache",
                originalBranch: "render-cache",
                recoveryBranch: "tallowmere/recovery/orbit-20261214-101500",
                preservedCommitSHA: "0123456789abcdef0123456789abcdef01234567",
                pullRequestURL: "https://github.com/dev/orbit/pull/12345",
                pullRequestNumber: 12345,
                safety: "dirtyTrackedChanges",
                reclaimedBytes: 999.9e9,
                finalStage: "removingWorktree",
                outcome: "partiallyCompleted",
                recoveryVaultPaths: ["/vault/A/.env"],
                date: "2026-12-14T10:15:00Z",
            }])
            compare(HistoryFixture.archive("orbit", { ".env": "TOKEN=1\n", "config/local.json": "{}\n" }, 30).length, 2)
            try {
                const root = createTemporaryObject(rootComponent, host)
                root.selection = data.section
                const screen = findChild(root, "detail").item
                if (data.section === "worktrees")
                    screen.listing.selection = feature
                if (data.showsReceipt)
                    screen.receiptSelection.selection = receipts[0]
                // Each wait below follows a change, so a frame comes.
                waitForRendering(root)
                if (data.section === "worktrees" || data.showsReceipt)
                    verify(findChild(screen, "detailRepository") !== null)
                compare(pastRightEdge(root, root), [], data.section + " as opened")
                compare(cutTexts(root), [], data.section + " as opened")
                if (data.dragged) {
                    // The divider dragged towards the detail, as far as it goes, before the resize.
                    const split = findChild(screen, "split")
                    const listWidth = split.contentChildren[0].width
                    const x = listWidth + 1
                    mouseMove(split, x, 100)
                    mousePress(split, x, 100)
                    for (let step = 1; step <= 10; ++step)
                        mouseMove(split, x + step * 40, 100)
                    mouseRelease(split, x + 400, 100)
                    waitForRendering(root)
                    verify(split.contentChildren[0].width > listWidth + 40, "the list " + split.contentChildren[0].width + " wide")
                }
                const list = findChild(screen, "worktreeList")
                for (const size of [[720, 480], [900, 600], [720, 480], [1080, 720]]) {
                    const at = data.section + " at " + size.join("\u00d7")
                    host.width = size[0]
                    host.height = size[1]
                    waitForRendering(root)
                    compare(pastRightEdge(root, root), [], at)
                    compare(cutTexts(root), [], at)
                    // The list's rows at its end too.
                    if (list && list.contentHeight > list.height) {
                        list.positionViewAtEnd()
                        waitForRendering(root)
                        compare(pastRightEdge(root, root), [], at + ", the list at its end")
                        list.positionViewAtBeginning()
                    }
                }
            } finally {
                host.width = 1080
                host.height = 720
                HistoryFixture.reset()
                ViewFixture.reset()
                WorktreeFixture.restore()
            }
        }

        function test_overviewCleanupActionSelectsWorktrees() {
            const root = createTemporaryObject(rootComponent, host)
            compare(root.selection, "overview")
            findChild(root, "detail").item.reviewCleanup()
            compare(root.selection, "worktrees")
            compare(findChild(root, "sectionList").currentItem, findChild(root, "section_worktrees"))
        }

        function test_everySectionHasAScreen() {
            const root = createTemporaryObject(rootComponent, host)
            for (const section of Sections.all) {
                root.selection = section
                verify(findChild(root, "detail").item !== null, section)
                compare(findChild(root, "sectionTitle").text, Sections.title(section))
            }
            // The lab is shown when selected, and the sidebar then marks no row.
            root.selection = "notificationLab"
            compare(findChild(root, "sectionList").currentIndex, -1)
        }

        function test_storageStatusShowsWhileSpaceIsLowAndOpensWorktrees() {
            const root = createTemporaryObject(rootComponent, host)
            waitForRendering(root)
            // The fixture's reading is below the warning threshold.
            const status = findChild(root, "storageStatus")
            verify(status.visible)
            verify(findChild(root, "storageStatusDivider").visible)
            compare(findChild(status, "storageStatusTitle").text, "Low space")
            compare(findChild(status, "storageStatusFree").text, AppModel.storage.availableText + " free")
            compare(findChild(status, "storageStatusIcon").name, Icons.name("exclamationmark.triangle"))
            compare(status.Accessible.description, "Opens the worktree list")
            // The empty space right of the texts is part of the button.
            mouseClick(status, status.width - 4, status.height / 2)
            compare(root.selection, "worktrees")
            compare(findChild(root, "sectionList").currentItem, findChild(root, "section_worktrees"))
        }

        function test_storageStatusFollowsTheLevel() {
            const root = createTemporaryObject(rootComponent, host)
            const status = findChild(root, "storageStatus")
            const settings = AppModel.settings
            const warning = settings.warningAbsoluteBytes
            const critical = settings.criticalAbsoluteBytes
            try {
                settings.criticalAbsoluteBytes = 150000000000
                compare(findChild(status, "storageStatusTitle").text, "Critically low")
                compare(findChild(status, "storageStatusIcon").name, Icons.name("exclamationmark.octagon"))
                settings.criticalAbsoluteBytes = critical
                settings.warningAbsoluteBytes = 60000000000
                verify(!status.visible)
                verify(!findChild(root, "storageStatusDivider").visible)
            } finally {
                settings.warningAbsoluteBytes = warning
                settings.criticalAbsoluteBytes = critical
            }
            verify(status.visible)
        }

        function test_onboardingSheetUntilDone() {
            const settings = AppModel.settings
            const root = createTemporaryObject(rootComponent, host)
            const sheet = findChild(root, "onboardingSheet")
            try {
                settings.hasCompletedOnboarding = false
                verify(!sheet.visible)
                root.appear()
                // No folders are watched, so the sheet comes at once.
                tryVerify(() => sheet.opened)
                // "Done" waits for a watched folder.
                verify(!findChild(sheet.contentItem, "onboardingDone").enabled)
                SettingsFixture.setWatchedFolders([{ path: "/home/dev/src" }])
                mouseClick(findChild(sheet.contentItem, "onboardingDone"))
                verify(settings.hasCompletedOnboarding)
                tryVerify(() => !sheet.visible)
                root.appear()
                verify(!sheet.visible)
            } finally {
                settings.hasCompletedOnboarding = false
                SettingsFixture.setWatchedFolders([])
            }
        }

        // While the sheet is open, Tab and Shift+Tab go round its controls and never reach the
        // window behind it.
        function test_tabStaysInTheOnboardingSheet_data() {
            return [{ tag: "Tab", backwards: false }, { tag: "Shift+Tab", backwards: true }]
        }
        function test_tabStaysInTheOnboardingSheet(data) {
            const root = createTemporaryObject(rootComponent, host)
            const sheet = findChild(root, "onboardingSheet")
            root.appear()
            tryVerify(() => sheet.opened)
            const inSheet = item => {
                for (let ancestor = item; ancestor; ancestor = ancestor.parent) {
                    if (ancestor === sheet.contentItem)
                        return true
                }
                return false
            }
            const reached = []
            for (let press = 0; press < 12; ++press) {
                keyClick(Qt.Key_Tab, data.backwards ? Qt.ShiftModifier : Qt.NoModifier)
                const focused = host.Window.activeFocusItem
                verify(inSheet(focused), "press " + (press + 1) + " focused " + focused + " " + (focused ? focused.objectName : ""))
                if (reached.indexOf(focused.objectName) < 0)
                    reached.push(focused.objectName)
            }
            reached.sort()
            compare(reached, ["addFolderButton", "launchAtLoginSwitch", "notificationsButton"])
            sheet.close()
            tryVerify(() => !sheet.visible)
        }

        function test_onboardingClosedWithoutDoneComesBack() {
            const root = createTemporaryObject(rootComponent, host)
            const sheet = findChild(root, "onboardingSheet")
            root.appear()
            tryVerify(() => sheet.opened)
            sheet.close()
            tryVerify(() => !sheet.visible)
            verify(!AppModel.settings.hasCompletedOnboarding)
            root.appear()
            tryVerify(() => sheet.opened)
        }
    }
}
