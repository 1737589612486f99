import QtQuick
import QtTest
import Tallowmere

Item {
    id: host
    width: 320
    height: 320

    Component {
        id: contentComponent
        MenuBarContentView { anchors.fill: parent }
    }

    ViewTestCase {
        name: "MenuBarContent"

        function test_showsTheLevelAndOpensOrQuitsThroughTheDesktop() {
            const content = createTemporaryObject(contentComponent, host)
            waitForRendering(content)
            compare(findChild(content, "panelLevel").title, "Low space")
            DesktopServices.clear()
            mouseClick(findChild(content, "panelOpen"))
            mouseClick(findChild(content, "panelQuit"))
            compare(DesktopServices.calls, ["showMainWindow", "quit"])
        }
    }
}
