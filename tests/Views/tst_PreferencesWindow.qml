import QtQuick
import QtTest
import Tallowmere
import TallowmereTesting

Item {
    id: host
    width: 200
    height: 200

    Component {
        id: windowComponent
        PreferencesWindow {}
    }

    ViewTestCase {
        name: "PreferencesWindow"

        function init() {
            failOnWarnings()
            SettingsFixture.reset()
            DesktopServices.clear()
        }

        function test_theFormInAWindowOfItsOwn() {
            const preferences = createTemporaryObject(windowComponent, host)
            preferences.show()
            tryVerify(() => preferences.visible)
            compare(preferences.title, "Preferences — Tallowmere")
            const form = findChild(preferences.contentItem, "preferencesForm")
            verify(form !== null)
            compare(findChild(form, "alertsSection").title, "Free space alerts")
            preferences.requestActivate()
            tryVerify(() => preferences.active)
            keyClick(Qt.Key_Q, Qt.ControlModifier)
            compare(DesktopServices.calls, ["quit"])
            keyClick(Qt.Key_Escape)
            tryVerify(() => !preferences.visible)
        }
    }
}
