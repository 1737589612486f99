import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A byte-count setting edited as gibibytes (GiB, 2^30 bytes). Showing a count never writes it: only
// text the user typed and then committed (Return, or leaving the field) is stored, and text that is
// no number changes nothing. An amount too large to store is refused, and `refusal` says why.
RowLayout {
    id: field
    required property QtObject settings
    // The setting's property name ("warningAbsoluteBytes").
    required property string key
    // What a screen reader calls the field.
    property string name
    readonly property alias refusal: amount.refusal

    spacing: 6

    GibibyteSetting {
        id: amount
        settings: field.settings
        key: field.key
    }

    TextField {
        id: input
        objectName: "gigabyteInput"
        property bool edited: false
        placeholderText: "GiB"
        implicitWidth: 80
        horizontalAlignment: TextInput.AlignRight
        selectByMouse: true
        text: amount.text
        onTextEdited: edited = true
        onEditingFinished: {
            if (!edited)
                return
            edited = false
            amount.commit(text)
            text = Qt.binding(() => amount.text)
        }
        // Named by its setting, and in which unit it is typed.
        Accessible.name: field.name.length > 0 ? field.name + ", GiB" : "GiB"
        Accessible.description: amount.refusal
    }
    Label {
        objectName: "gigabyteUnit"
        textFormat: Text.PlainText
        text: "GiB"
        color: Theme.secondaryText
    }
}
