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
            const root = createTemporaryObject(rootComponent, host)
            const notice = findChild(root, "quitPendingNotice")
            verify(!notice.visible)
            ViewFixture.setActiveCleanup("pushing")
            AppModel.requestQuit()
            verify(AppModel.isQuitPending)
            verify(notice.visible)
            compare(findChild(root, "quitPendingText").text, "Tallowmere quits when the cleanup finishes.")
            verify(notice.height > 0)
        }
    }
}
