import QtQuick
import QtQuick.Controls
import Tallowmere

// A tool's path override: shows the setting (empty while it is absent) and reports every edit at
// once, the empty text as null (no override) and any other text exactly as typed.
TextField {
    id: field
    // The setting: a text, or null.
    required property var value
    signal edited(var path)

    implicitWidth: 260
    selectByMouse: true
    font.family: Theme.monospaceFamily
    text: value ?? ""
    onTextEdited: field.edited(text.length === 0 ? null : text)
}
