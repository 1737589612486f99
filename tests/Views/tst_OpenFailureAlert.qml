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
        id: alertComponent
        OpenFailureAlert {}
    }

    ViewTestCase {
        name: "OpenFailureAlert"

        function init() {
            failOnWarnings()
            DesktopServices.clear()
        }

        // What the desktop services could not open comes up as an alert in the main window, shown
        // for it when it was closed.
        function test_aFailureToOpenIsSaidWithWhatWasTried() {
            const alert = createTemporaryObject(alertComponent, host)
            verify(!alert.opened)
            DesktopServices.openFailed("Could not open a terminal",
                                       "No terminal program was found. Tried x-terminal-emulator, xterm.")
            tryVerify(() => alert.opened)
            compare(alert.title, "Could not open a terminal")
            compare(findChild(alert, "openFailureMessage").text,
                    "No terminal program was found. Tried x-terminal-emulator, xterm.")
            compare(DesktopServices.calls, ["showMainWindow"])
            // OK shows its focus, and Return closes the alert.
            const ok = alert.standardButton(Dialog.Ok)
            tryVerify(() => ok.activeFocus)
            verify(ok.visualFocus, "OK shows its focus")
            keyClick(Qt.Key_Return)
            tryVerify(() => !alert.visible)
        }

        // The title names a file as it is, tags and all.
        function test_aFileNameInTheTitleIsDrawnAsPlainText() {
            const alert = createTemporaryObject(alertComponent, host)
            const title = "Could not show \u201c<h1>big</h1>.txt\u201d"
            DesktopServices.openFailed(title, "No file manager answered.")
            tryVerify(() => alert.opened)
            compare(findChild(alert, "openFailureTitle").text, title)
            compare(checkDrawnAsPlainText(alert.header, "<h1>big</h1>"), 1)
            alert.accept()
            tryVerify(() => !alert.visible)
        }
    }
}
