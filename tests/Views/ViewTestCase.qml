import QtQuick
import QtTest

// The test case of every view test: a warning during any test function fails it. A test file that
// needs its own init() calls failOnWarnings() there too.
TestCase {
    when: windowShown

    function init() {
        failOnWarnings()
    }

    // Presses Tab (Shift+Tab when `backwards`) until `item` has the keyboard focus; how many
    // presses it took, or -1 when it never got it.
    function tabTo(item, backwards) {
        for (let presses = 1; presses <= 40; ++presses) {
            keyClick(Qt.Key_Tab, backwards ? Qt.ShiftModifier : Qt.NoModifier)
            if (item.activeFocus)
                return presses
        }
        return -1
    }

    // Every warning but one: Qt's animation timer reports a driver it had already stopped when a
    // test's window goes away during an animation (a scroll bar fading out), which says nothing
    // about the view under test.
    function failOnWarnings() {
        failOnWarning(/^(?!QUnifiedTimer::stopAnimationDriver: driver is not running)/)
    }
}
