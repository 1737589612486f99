import QtQuick
import QtQuick.Controls
import Tallowmere

// A picker over fixed choices ({title, value}). A value that is none of them shows no choice; the
// setting is written only when the user picks one.
ComboBox {
    id: picker
    required property var choices
    required property var value
    signal picked(var value)

    model: choices
    textRole: "title"
    valueRole: "value"
    implicitWidth: 220
    currentIndex: PreferenceValues.choiceIndex(choices, value)
    displayText: currentIndex < 0 ? "" : currentText
    onActivated: index => {
        picker.picked(choices[index].value)
        currentIndex = Qt.binding(() => PreferenceValues.choiceIndex(picker.choices, picker.value))
    }
}
