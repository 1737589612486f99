import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// One cleanup receipt in full: where the worktree was, where its work went, how the run ended and
// what stopped it, with the recovery summary to copy and the vault files to reveal. Holds no
// state: the screen hands it the model's current copy of the receipt.
ScrollView {
    id: pane
    required property cleanupReceiptDetail detail

    contentWidth: availableWidth
    // Shown whenever there is more than fits: the style would show it only while scrolling.
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff

    function weighted(font, weight) {
        const spec = { family: font.family, weight: weight }
        if (font.pointSize > 0)
            spec.pointSize = font.pointSize
        else
            spec.pixelSize = font.pixelSize
        return Qt.font(spec)
    }

    ColumnLayout {
        width: pane.availableWidth - 40
        x: 20
        y: 20
        spacing: 12

        Label {
            objectName: "detailRepository"
            textFormat: Text.PlainText
            text: pane.detail.repositoryName
            font: pane.weighted(Theme.title3, Font.DemiBold)
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        OutcomeLabel {
            objectName: "detailOutcome"
            title: pane.detail.outcomeTitle
            symbolName: pane.detail.outcomeSymbol
        }

        Repeater {
            objectName: "detailRows"
            model: pane.detail.rows
            delegate: DetailRow {
                id: valueRow
                required property var modelData
                readonly property string style: modelData.style
                objectName: "row_" + modelData.label
                label: modelData.label
                Layout.fillWidth: true

                Label {
                    id: valueText
                    objectName: "value"
                    textFormat: Text.PlainText
                    visible: valueRow.style !== "link"
                    text: valueRow.modelData.value
                    font: valueRow.style === "plain" || valueRow.style === "path" ? Theme.callout
                        : Theme.monospacedDigits(Theme.callout)
                    // A value cut short shows its ellipsis, not an editor's clipped text.
                    readonly property bool selectable: (valueRow.style === "selectable" || valueRow.style === "path")
                                                       && !truncated
                    color: selectable ? "transparent" : Theme.primaryText
                    wrapMode: valueRow.style === "path" ? Text.WrapAnywhere : Text.NoWrap
                    maximumLineCount: valueRow.style === "path" ? 2 : 1
                    // A value wider than a narrow pane leaves ends in an ellipsis.
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignRight
                    // An elided label reports its elided width: the metrics give the whole one.
                    Layout.preferredWidth: Math.ceil(valueMetrics.advanceWidth) + 1
                    Layout.maximumWidth: Layout.preferredWidth
                    Layout.fillWidth: true
                    TextMetrics {
                        id: valueMetrics
                        font: valueText.font
                        text: valueText.text
                    }
                    // A selectable value is drawn by a read-only editor over the label.
                    TextEdit {
                        objectName: "selectableValue"
                        textFormat: TextEdit.PlainText
                        anchors.fill: parent
                        visible: valueText.selectable
                        text: valueText.text
                        font: valueText.font
                        color: Theme.primaryText
                        wrapMode: valueText.wrapMode
                        clip: true
                        readOnly: true
                        selectByMouse: true
                        horizontalAlignment: Text.AlignRight
                    }
                }
                AbstractButton {
                    objectName: "link"
                    visible: valueRow.style === "link"
                    text: valueRow.modelData.value
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    contentItem: Label {
                        textFormat: Text.PlainText
                        text: parent.text
                        color: Theme.accent
                        font.underline: true
                    }
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                    onClicked: DesktopServices.openUrl(valueRow.modelData.url)
                }
            }
        }

        Label {
            objectName: "remoteCopyNote"
            textFormat: Text.PlainText
            visible: text.length > 0
            text: pane.detail.remoteCopyNote
            font: Theme.callout
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        SymbolLabel {
            objectName: "pullRequestWithheld"
            visible: pane.detail.pullRequestWithheld.length > 0
            text: pane.detail.pullRequestWithheld
            symbolName: "exclamationmark.triangle"
            tint: Theme.orange
            font: Theme.callout
            Layout.fillWidth: true
        }

        ColumnLayout {
            objectName: "whatStoppedIt"
            visible: pane.detail.hasErrorSummary
            spacing: 4
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                text: "What stopped it"
                font: Theme.headline
            }
            Label {
                objectName: "errorSummary"
                textFormat: Text.PlainText
                text: pane.detail.errorSummary
                font: Theme.callout
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        // The buttons go on as many lines as a narrow pane needs.
        Flow {
            objectName: "actions"
            spacing: 8
            Layout.fillWidth: true
            Layout.bottomMargin: 20
            Button {
                objectName: "copySummaryButton"
                text: "Copy recovery summary"
                onClicked: DesktopServices.copyText(pane.detail.recoverySummary)
            }
            Button {
                objectName: "revealVaultFilesButton"
                visible: pane.detail.recoveryVaultPaths.length > 0
                text: "Show in Files"
                onClicked: DesktopServices.reveal(pane.detail.recoveryVaultPaths)
            }
        }
    }
}
