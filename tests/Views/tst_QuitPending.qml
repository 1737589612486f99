import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

// A quit that waits for a running cleanup stays pending for the rest of the process, so it has a
// file of its own.
Item {
    id: host
    width: 1080
    height: 720

    Component {
        id: rootComponent
        RootView { anchors.fill: parent }
    }

    ViewTestCase {
        name: "QuitPending"

        function test_theWindowSaysItQuitsWhenTheCleanupFinishes() {
            // On the overview, the first section: once a screen that changes its size while it is
            // built had been made with the window, the title's row no longer followed changes.
            const root = createTemporaryObject(rootComponent, host)
            compare(root.selection, "overview")
            const notice = findChild(root, "quitPendingNotice")
            const title = findChild(root, "sectionTitle")
            verify(!notice.visible)
            ViewFixture.setActiveCleanup("pushing")
            AppModel.requestQuit()
            verify(AppModel.isQuitPending)
            verify(notice.visible)
            compare(notice.text, "Tallowmere quits when the cleanup finishes.")
            // Beside the section's title, on screen.
            tryVerify(() => notice.width > 0 && notice.x > title.x + title.contentWidth)
            verify(notice.mapToItem(root, notice.width, 0).x <= root.width)
        }
    }
}
