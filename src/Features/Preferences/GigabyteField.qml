import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A byte count edited as gibibytes (GiB, 2^30 bytes). Showing a count never writes it: only text the
// user typed and then committed (Return, or leaving the field) is stored, and text that is no
// number changes nothing.
RowLayout {
    id: field
    required property var bytes
    // What a screen reader calls the field.
    property string name
    // The user committed a new count.
    signal committed(var bytes)

    spacing: 6

    TextField {
        id: input
        objectName: "gigabyteInput"
        property bool edited: false
        placeholderText: "GiB"
        implicitWidth: 80
        horizontalAlignment: TextInput.AlignRight
        selectByMouse: true
        text: PreferenceValues.gibibytesText(field.bytes)
        onTextEdited: edited = true
        onEditingFinished: {
            if (!edited)
                return
            edited = false
            const value = PreferenceValues.bytesFromGibibytesText(text)
            if (value !== null && value !== field.bytes)
                field.committed(value)
            text = Qt.binding(() => PreferenceValues.gibibytesText(field.bytes))
        }
        // Named by its setting, and in which unit it is typed.
        Accessible.name: field.name.length > 0 ? field.name + ", GiB" : "GiB"
    }
    Label {
        objectName: "gigabyteUnit"
        textFormat: Text.PlainText
        text: "GiB"
        color: Theme.secondaryText
    }
}
