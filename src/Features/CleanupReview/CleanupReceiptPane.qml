import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// How the run ended and where the user's work went.
ScrollView {
    id: pane
    required property CleanupReviewSession session

    objectName: "receiptPane"
    contentWidth: availableWidth
    contentHeight: column.implicitHeight + 40
    // Shown whenever there is more than fits: the style would show it only while scrolling.
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    ColumnLayout {
        id: column
        width: pane.availableWidth - 40
        x: 20
        y: 20
        spacing: 12

        CleanupSymbolLabel {
            objectName: "outcome"
            text: pane.session.outcomeTitle
            font: Theme.headline
            symbolName: pane.session.outcomeSymbol
            symbolColor: pane.session.outcomeSymbol === "checkmark.circle" ? Theme.green : Theme.orange
        }
        Label {
            objectName: "errorText"
            textFormat: Text.PlainText
            visible: text.length > 0
            text: pane.session.errorText
            font: Theme.callout
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "partialNote"
            textFormat: Text.PlainText
            visible: text.length > 0
            text: pane.session.partialNote
            font: Theme.callout
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "remoteCopyNote"
            textFormat: Text.PlainText
            visible: text.length > 0
            text: pane.session.remoteCopyNote
            font: Theme.callout
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        // The draft pull request the review showed on, which the run did not open, and why.
        CleanupSymbolLabel {
            objectName: "pullRequestWithheld"
            visible: pane.session.pullRequestWithheld.length > 0
            text: pane.session.pullRequestWithheld
            symbolName: "exclamationmark.triangle"
            symbolColor: Theme.orange
        }
        CleanupSection {
            objectName: "whereSection"
            title: "Where your work is"
            Repeater {
                model: pane.session.receiptRows
                delegate: CleanupValueRow {}
            }
        }
    }
}
