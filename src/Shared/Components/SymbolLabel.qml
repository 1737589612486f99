import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A symbol and a title on one line, like a form's status line; the title wraps when it is long,
// or is cut where `elide` says.
RowLayout {
    id: symbolLabel
    required property string text
    required property string symbolName
    property color tint: Theme.primaryText
    property color textColor: Theme.primaryText
    property font font: Theme.body
    // Text.ElideNone wraps a long title; any other keeps it on one line, cut there.
    property int elide: Text.ElideNone

    spacing: 6
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    SymbolIcon {
        objectName: "symbolLabelIcon"
        symbolName: symbolLabel.symbolName
        color: symbolLabel.tint
        size: 16
        Layout.alignment: Qt.AlignTop
    }
    Label {
        objectName: "symbolLabelText"
        textFormat: Text.PlainText
        text: symbolLabel.text
        font: symbolLabel.font
        color: symbolLabel.textColor
        wrapMode: symbolLabel.elide === Text.ElideNone ? Text.Wrap : Text.NoWrap
        elide: symbolLabel.elide
        Layout.fillWidth: true
        Accessible.ignored: true
    }
}
