import QtQuick
import QtTest

// The test case of every view test: a warning during any test function fails it. A test file that
// needs its own init() calls failOnWarning(/.?/) there too.
TestCase {
    when: windowShown

    function init() {
        failOnWarning(/.?/)
    }
}
