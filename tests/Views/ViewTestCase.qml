import QtQuick
import QtTest

// The test case of every view test: a warning during any test function fails it. A test file that
// needs its own init() calls failOnWarnings() there too.
TestCase {
    when: windowShown

    function init() {
        failOnWarnings()
    }

    // Every warning but one: Qt's animation timer reports a driver it had already stopped when a
    // test's window goes away during an animation (a scroll bar fading out), which says nothing
    // about the view under test.
    function failOnWarnings() {
        failOnWarning(/^(?!QUnifiedTimer::stopAnimationDriver: driver is not running)/)
    }
}
