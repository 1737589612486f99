import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// A label on the left and a value on the right, read together. The value is the child item; a
// text value that may wrap should fill the width (Layout.fillWidth) and align right. In a row too
// narrow for the label and a few characters of the value beside it (a narrow pane), the value
// goes beneath the label.
// An item holding a control: a control reports its own accessible role, not the one set here, and
// the inner control still hands its font to the label and the value.
Item {
    id: row
    required property string label
    default property alias value: valueSlot.data
    property alias font: frame.font

    // Decided by the width the row is given, the label's least width and the value's whole one,
    // none of which follows from the decision.
    readonly property bool stacked: width > 0
        && width < labelText.Layout.minimumWidth + 12 + Math.min(valueSlot.implicitWidth, 120)

    implicitWidth: frame.implicitWidth
    implicitHeight: frame.implicitHeight
    baselineOffset: frame.baselineOffset
    Accessible.role: Accessible.StaticText
    Accessible.name: {
        const item = valueSlot.children.length > 0 ? valueSlot.children[0] : null
        const text = item && item.text !== undefined ? item.text : ""
        return text.length > 0 ? label + ", " + text : label
    }

    Control {
        id: frame
        anchors.fill: parent
        font: Theme.callout
        Accessible.ignored: true

        contentItem: GridLayout {
            columns: row.stacked ? 1 : 3
            columnSpacing: 0
            rowSpacing: 2
            // Drawn whole beside any value, which gives way first. Only a label longer than any
            // this program writes (a remote's or a project's name) gives way too, down to that
            // length, and is cut at its end. The widths come from metrics: an elided label reports
            // its elided width, and a width bound to the row's would lay the row out again and again.
            Label {
                id: labelText
                objectName: "detailLabel"
                textFormat: Text.PlainText
                text: row.label
                color: Theme.secondaryText
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                Layout.preferredWidth: Math.ceil(labelMetrics.advanceWidth) + 1
                Layout.maximumWidth: Layout.preferredWidth
                Layout.minimumWidth: Math.min(Layout.preferredWidth, Math.ceil(labelFont.averageCharacterWidth * 24))
                Accessible.ignored: true
                FontMetrics {
                    id: labelFont
                    font: labelText.font
                }
                TextMetrics {
                    id: labelMetrics
                    font: labelText.font
                    text: labelText.text
                }
            }
            Item {
                objectName: "detailGap"
                visible: !row.stacked
                Layout.minimumWidth: 12
                Layout.fillWidth: true
                Layout.preferredWidth: 12
            }
            RowLayout {
                id: valueSlot
                objectName: "detailValue"
                spacing: 0
                Layout.alignment: Qt.AlignRight | Qt.AlignTop
                Layout.fillWidth: true
                Layout.preferredWidth: implicitWidth
                Layout.maximumWidth: implicitWidth
            }
        }
    }
}
