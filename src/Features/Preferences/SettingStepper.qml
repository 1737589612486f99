import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A stepper over a whole-number setting: the label with the value, and a pair of buttons that
// move it by one step within the range. The value is written only by a press, so a stored value
// outside the range is shown as it is until then.
RowLayout {
    id: stepper
    required property var value
    required property int from
    required property int to
    property int step: 1
    required property string prefix
    required property string suffix
    signal changed(var value)

    spacing: 8
    Layout.fillWidth: true

    Label {
        objectName: "stepperLabel"
        textFormat: Text.PlainText
        text: stepper.prefix + stepper.value + stepper.suffix
        Layout.fillWidth: true
    }
    RoundButton {
        objectName: "stepDown"
        text: "−"
        flat: true
        enabled: stepper.value > stepper.from
        Accessible.name: "Decrement"
        onClicked: stepper.changed(PreferenceValues.stepped(stepper.value, -stepper.step, stepper.from, stepper.to))
    }
    RoundButton {
        objectName: "stepUp"
        text: "+"
        flat: true
        enabled: stepper.value < stepper.to
        Accessible.name: "Increment"
        onClicked: stepper.changed(PreferenceValues.stepped(stepper.value, stepper.step, stepper.from, stepper.to))
    }
}
