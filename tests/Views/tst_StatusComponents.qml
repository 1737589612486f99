import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Tallowmere

Item {
    id: host
    width: 800
    height: 600

    Component {
        id: emptyStateComponent
        EmptyStateView {
            width: 700
            height: 400
            title: "Nothing is being watched"
            message: "Tallowmere only scans folders you add here."
            symbolName: "folder.badge.plus"
        }
    }
    Component {
        id: surfaceComponent
        StatusSurface {
            Label { text: "Free space" }
        }
    }
    Component {
        id: badgeComponent
        StatusBadge {
            title: "Low space"
            symbolName: "exclamationmark.triangle"
            tint: Theme.orange
        }
    }
    Component {
        id: rowComponent
        DetailRow {
            width: 300
            label: "Path"
            Label {
                text: "/home/me/src/a-very-long-repository-name/with/a/deep/worktree/path/inside"
                wrapMode: Text.WrapAnywhere
                horizontalAlignment: Text.AlignRight
                Layout.fillWidth: true
            }
        }
    }
    // A value as the detail panes set one: its whole width while there is room, cut at its end
    // when there is not.
    Component {
        id: elidingRowComponent
        DetailRow {
            label: "Recovery branch"
            Label {
                id: branchValue
                objectName: "value"
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignRight
                Layout.preferredWidth: Math.ceil(branchMetrics.advanceWidth) + 1
                Layout.maximumWidth: Layout.preferredWidth
                Layout.fillWidth: true
                TextMetrics {
                    id: branchMetrics
                    font: branchValue.font
                    text: branchValue.text
                }
            }
        }
    }

    ViewTestCase {
        name: "StatusComponents"

        property int actionCalls: 0
        function countAction() { actionCalls += 1 }

        function test_emptyStateButton_data() {
            return [
                { tag: "title and action", actionTitle: "Add folder…", withAction: true, shown: true },
                { tag: "title without action", actionTitle: "Add folder…", withAction: false, shown: false },
                { tag: "action without title", actionTitle: "", withAction: true, shown: false },
                { tag: "neither", actionTitle: "", withAction: false, shown: false },
            ]
        }
        function test_emptyStateButton(data) {
            actionCalls = 0
            const view = createTemporaryObject(emptyStateComponent, host, {
                actionTitle: data.actionTitle, action: data.withAction ? countAction : null })
            const button = findChild(view, "emptyStateAction")
            compare(button.visible, data.shown)
            if (data.shown) {
                compare(button.text, data.actionTitle)
                mouseClick(button)
                compare(actionCalls, 1)
            }
        }

        function test_longMessageWrapsCentredWithin380() {
            const view = createTemporaryObject(emptyStateComponent, host, {
                message: "Local-only files that must not be pushed are copied here before a worktree is removed. "
                         + "They stay until you delete them or they expire, whichever comes first." })
            const message = findChild(view, "emptyStateMessage")
            waitForRendering(view)
            verify(message.width <= 380, "message is " + message.width + " wide")
            verify(message.lineCount > 1)
            verify(!message.truncated)
            compare(message.horizontalAlignment, Text.AlignHCenter)
        }

        function test_reducedTransparencyOutlinesWithoutResizing() {
            const surface = createTemporaryObject(surfaceComponent, host)
            const background = surface.background
            Theme.reduceTransparency = false
            const width = surface.width, height = surface.height
            compare(background.border.width, 0)
            verify(background.color.a < 1, "the translucent fill lets the window through")

            Theme.reduceTransparency = true
            compare(background.border.width, 1)
            compare(background.color.a, 1)
            compare(background.border.color, Theme.separator)
            compare(background.radius, 12)
            compare(surface.width, width)
            compare(surface.height, height)
            Theme.reduceTransparency = false
        }

        function test_badgeReadsAsItsTitleAndShowsItsSymbol() {
            const badge = createTemporaryObject(badgeComponent, host)
            compare(badge.Accessible.name, "Low space")
            const icon = findChild(badge, "badgeIcon")
            compare(icon.name, "dialog-warning")
            tryCompare(icon, "status", Image.Ready)
            compare(findChild(badge, "badgeTitle").color, Theme.orange)
        }

        // Beside its label while both fit with a few of the value's characters; beneath it in a
        // narrower row, where the label stays whole and the value is cut only when it is wider
        // than the row itself.
        function test_narrowRowPutsTheValueBeneathTheLabel_data() {
            return [
                { tag: "wide", value: "release-notes", width: 420, beneath: false, valueWhole: true },
                { tag: "narrow", value: "release-notes", width: 160, beneath: true, valueWhole: true },
                { tag: "narrower than the value", value: "tallowmere/recovery/orbit-20261214", width: 200,
                  beneath: true, valueWhole: false },
            ]
        }
        function test_narrowRowPutsTheValueBeneathTheLabel(data) {
            const row = createTemporaryObject(elidingRowComponent, host, { width: data.width })
            const value = findChild(row, "value")
            value.text = data.value
            waitForRendering(row)
            const label = findChild(row, "detailLabel")
            verify(!label.truncated, "the label is cut")
            compare(!value.truncated, data.valueWhole)
            const labelBottom = label.mapToItem(row, 0, label.height).y
            compare(value.mapToItem(row, 0, 0).y >= labelBottom, data.beneath)
            const valueEnd = value.mapToItem(row, value.width, 0).x
            verify(valueEnd <= row.width + 0.5, "the value ends at " + valueEnd)
        }

        function test_longValueKeepsItsDistanceAndAlignsRight() {
            const row = createTemporaryObject(rowComponent, host)
            waitForRendering(row)
            const label = findChild(row, "detailLabel")
            const value = findChild(row, "detailValue")
            const labelEnd = label.mapToItem(row, label.width, 0).x
            const valueStart = value.mapToItem(row, 0, 0).x
            verify(valueStart - labelEnd >= 12, "gap is " + (valueStart - labelEnd))
            verify(value.children[0].lineCount > 1)
            compare(value.children[0].horizontalAlignment, Text.AlignRight)
            compare(row.Accessible.name.indexOf("Path, /home/me/src"), 0)
        }
    }
}
