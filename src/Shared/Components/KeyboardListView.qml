import QtQuick
import QtQuick.Controls
import Tallowmere

// A list that Tab reaches and whose current row moves with Up/Down, Home/End and Page Up/Down,
// passing over rows that cannot be chosen (headers). The screen decides what a move means:
// `rowChosen` names the row that became current and the modifiers of the key (Shift extends a
// multiple selection). With `multipleSelection`, Space asks to toggle the current row and Ctrl+A
// to select every row. A ring marks the current row while the list has the keyboard focus, or the
// whole list while it has no current row.
// A screen whose single selection is a row's key names the role holding it (`keyRole`) and the
// selected key: the selected row follows, and `keyChosen` names the key of the row made current.
ListView {
    id: list
    // Whether the row at an index can become current; every row by default.
    property var canChoose: function(index) { return true }
    // The row of the screen's single selection, or -1: the current row follows it, and keys move on
    // from it.
    property int selectedRow: keyRole.length > 0 && !!model && model.revision >= 0 && selectedKey.length > 0
        ? model.rowOf(keyRole, selectedKey) : -1
    property string keyRole: ""
    property var selectedKey: ""
    property bool multipleSelection: false

    signal rowChosen(int index, int modifiers)
    signal keyChosen(var key)
    signal toggleRequested(int index)
    signal selectAllRequested()

    // No row is current until one is chosen: the first Down goes to the first row.
    currentIndex: -1
    activeFocusOnTab: true
    keyNavigationEnabled: false
    highlightMoveDuration: 0
    highlightResizeDuration: 0
    Accessible.role: Accessible.List

    highlight: Item {
        Rectangle {
            objectName: "focusRing"
            anchors.fill: parent
            anchors.leftMargin: 5
            anchors.rightMargin: 5
            radius: 7
            color: "transparent"
            border.color: Theme.accent
            border.width: 2
            visible: list.activeFocus && list.currentIndex >= 0 && list.canChoose(list.currentIndex)
        }
    }

    // With the focus but no current row (nothing chosen yet), the ring goes round the whole list.
    Rectangle {
        objectName: "listFocusRing"
        parent: list
        anchors.fill: parent
        z: 2
        radius: 6
        color: "transparent"
        border.color: Theme.accent
        border.width: 2
        visible: list.activeFocus && (list.currentIndex < 0 || !list.canChoose(list.currentIndex))
    }

    // A selection no row shows (filtered out, or a section the list does not name) leaves no row
    // current.
    onSelectedRowChanged: list.currentIndex = list.selectedRow < list.count ? list.selectedRow : -1
    onCountChanged: followSelection()
    // A new model, or new rows, make the view's first row current: no row is, unless selected.
    onModelChanged: Qt.callLater(list.followSelection)
    Connections {
        target: list.model
        ignoreUnknownSignals: true
        function onModelReset() { Qt.callLater(list.followSelection) }
    }

    function followSelection() {
        if (list.selectedRow >= 0 && list.selectedRow < list.count)
            list.currentIndex = list.selectedRow
        else if (list.multipleSelection || list.selectedRow < 0)
            list.currentIndex = -1
    }

    // The first row from `from` on, going by `step`, that can be chosen; -1 when none.
    function choosable(from, step) {
        for (let index = from; index >= 0 && index < list.count; index += step) {
            if (list.canChoose(index))
                return index
        }
        return -1
    }

    // About one screenful of rows, judged by the current row's height.
    function pageStep() {
        const rowHeight = list.currentItem !== null && list.currentItem.height > 0 ? list.currentItem.height : 40
        return Math.max(1, Math.floor(list.height / rowHeight) - 1)
    }

    function moveTo(index, modifiers) {
        if (index < 0)
            return
        list.currentIndex = index
        list.positionViewAtIndex(index, ListView.Contain)
        list.rowChosen(index, modifiers)
        if (list.keyRole.length > 0)
            list.keyChosen(list.model.valueAt(index, list.keyRole))
    }

    Keys.onPressed: event => {
        // A single selection moves on from the selected row, a multiple one from the current row.
        const start = list.multipleSelection ? list.currentIndex : list.selectedRow
        const valid = start >= 0 && start < list.count && list.canChoose(start)
        let target = -1
        switch (event.key) {
        case Qt.Key_Up:
            target = valid ? list.choosable(start - 1, -1) : list.choosable(list.count - 1, -1)
            break
        case Qt.Key_Down:
            target = valid ? list.choosable(start + 1, 1) : list.choosable(0, 1)
            break
        case Qt.Key_Home:
            target = list.choosable(0, 1)
            break
        case Qt.Key_End:
            target = list.choosable(list.count - 1, -1)
            break
        case Qt.Key_PageUp:
        case Qt.Key_PageDown: {
            const step = event.key === Qt.Key_PageUp ? -1 : 1
            const from = Math.max(0, Math.min(list.count - 1, (valid ? start : 0) + step * list.pageStep()))
            target = list.choosable(from, step)
            if (target < 0)
                target = list.choosable(from, -step)
            break
        }
        case Qt.Key_Space:
            if (!list.multipleSelection)
                return
            if (valid)
                list.toggleRequested(start)
            event.accepted = true
            return
        case Qt.Key_A:
            if (!list.multipleSelection || !(event.modifiers & Qt.ControlModifier))
                return
            list.selectAllRequested()
            event.accepted = true
            return
        default:
            return
        }
        event.accepted = true
        if (target >= 0 && (target !== start || !valid || target !== list.currentIndex))
            list.moveTo(target, event.modifiers)
    }
}
