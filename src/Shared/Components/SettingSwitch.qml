import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A switch that shows a state it does not own: a press reports the wanted state and the switch
// goes back to showing `shown`, which changes once the owner has acted.
Switch {
    id: control
    required property bool shown
    signal userToggled(bool on)

    checked: shown
    Layout.fillWidth: true
    onToggled: {
        const wanted = checked
        checked = Qt.binding(() => control.shown)
        control.userToggled(wanted)
    }
}
