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

    // Checks that every shown text under `item` that holds `fragment` (a name with tags, say)
    // draws it as plain text: its format plain, and as wide as its own characters set in its font,
    // so no tag was read as markup. Returns how many such texts it found.
    function checkDrawnAsPlainText(item, fragment) {
        if (!item || !item.visible)
            return 0
        let found = 0
        if (typeof item.text === "string" && item.text.indexOf(fragment) >= 0 && item.textFormat !== undefined) {
            ++found
            const what = (item.objectName.length > 0 ? item.objectName : String(item)) + " \u201c" + item.text + "\u201d"
            compare(item.textFormat, Text.PlainText, what)
            if (item.text.indexOf("\n") < 0) {
                plainMetrics.font = item.font
                plainMetrics.text = item.text
                const drawn = item.implicitWidth - (item.leftPadding || 0) - (item.rightPadding || 0)
                verify(Math.abs(drawn - plainMetrics.advanceWidth) < 3,
                       what + " is drawn " + drawn + " wide, its characters " + plainMetrics.advanceWidth)
            }
        }
        for (let index = 0; index < item.children.length; ++index)
            found += checkDrawnAsPlainText(item.children[index], fragment)
        return found
    }

    TextMetrics {
        id: plainMetrics
    }

    // The shown controls and texts at or under `item` whose right edge lies past the right edge of
    // `frame`, or past that of an item around them that clips what it holds (a list's column),
    // where no one could see or reach them, each as "<name> ends at <x>". What a view that
    // scrolls sideways holds is within reach.
    function pastRightEdge(item, frame) {
        const found = []
        const visit = (node, edge) => {
            if (!node || !node.visible || node.opacity === 0)
                return
            const right = node.mapToItem(frame, node.width, 0).x
            const shows = node.focusPolicy !== undefined || (typeof node.text === "string" && node.text.length > 0)
            if (shows && node.width > 0 && right > edge + 0.5)
                found.push((node.objectName || node.text || String(node)) + " ends at " + Math.round(right))
            if (node.flickableDirection !== undefined && node.contentWidth > node.width + 0.5)
                return
            const inner = node.clip ? Math.min(edge, right) : edge
            for (let index = 0; index < node.children.length; ++index)
                visit(node.children[index], inner)
        }
        visit(item, frame.width)
        return found
    }

    // The shown texts under `item` that are cut rather than whole: a label of a label and value
    // row cut short, and a selectable value whose editor is narrower than its text (cut at its
    // edge, where a label would end in an ellipsis); each as "<text> is cut". Texts of the object
    // names in `names` count too, cut short or with a line wider than themselves (a word that did
    // not break).
    function cutTexts(item, names) {
        const found = []
        const visit = node => {
            if (!node || !node.visible || node.opacity === 0)
                return
            const named = (names || []).indexOf(node.objectName) >= 0
            const cutLabel = (node.objectName === "detailLabel" && node.truncated)
                || (named && (node.truncated || node.contentWidth > node.width + 1))
            const cutEditor = node.readOnly === true && node.cursorRectangle !== undefined && node.width > 0
                && node.contentWidth > node.width + 1
            if (cutLabel || cutEditor)
                found.push(node.text + " is cut")
            for (let index = 0; index < node.children.length; ++index)
                visit(node.children[index])
        }
        visit(item)
        return found
    }

    // Every warning but one: Qt's animation timer reports a driver it had already stopped when a
    // test's window goes away during an animation (a scroll bar fading out), which says nothing
    // about the view under test.
    function failOnWarnings() {
        failOnWarning(/^(?!QUnifiedTimer::stopAnimationDriver: driver is not running)/)
    }
}
