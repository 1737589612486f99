import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

Item {
    id: host
    width: 480
    height: 320

    Component {
        id: barComponent
        MainMenuBar {}
    }

    SignalSpy {
        id: preferencesSpy
        signalName: "preferencesRequested"
    }

    ViewTestCase {
        name: "MainMenuBar"

        function init() {
            failOnWarnings()
        }

        // The menu bar the main window puts up after its first frame: one File menu, whose first
        // item asks the window for the preferences.
        function test_fileMenuAsksForThePreferences() {
            const bar = createTemporaryObject(barComponent, host)
            compare(bar.objectName, "mainMenu")
            compare(bar.count, 1)
            const menu = bar.menuAt(0)
            compare(menu.title, "&File")
            compare(menu.actionAt(0).objectName, "preferencesAction")
            compare(menu.actionAt(0).text, "&Preferences…")
            compare(menu.actionAt(0).shortcut, "Ctrl+,")
            preferencesSpy.target = bar
            preferencesSpy.clear()
            menu.actionAt(0).trigger()
            compare(preferencesSpy.count, 1)
        }
    }
}
