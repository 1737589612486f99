import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// Under a form row: why what was typed in its field was not stored. Shown only while there is a
// reason.
Label {
    textFormat: Text.PlainText
    visible: text.length > 0
    font: Theme.callout
    color: Theme.orange
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignRight
    Layout.fillWidth: true
}
