import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere

Item {
    id: host
    width: 1080
    height: 720

    Component {
        id: rootComponent
        RootView { anchors.fill: parent }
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

        function test_clickingARowShowsItsSection() {
            const root = createTemporaryObject(rootComponent, host)
            waitForRendering(root)
            const row = findChild(root, "section_history")
            mouseClick(row)
            compare(root.selection, "history")
            compare(findChild(root, "sectionTitle").text, "History")
            compare(findChild(root, "sectionList").currentItem, row)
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
    }
}
