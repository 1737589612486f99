import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tallowmere

// Every worktree the model knows, grouped by project or by safety, narrowed by a filter and a
// search, beside the selected worktree's detail. Stores nothing; runs no Git command itself.
Item {
    id: screen
    objectName: "worktreesView"
    // The worktree value whose review sheet is open, or null.
    property var cleanupTarget: null
    // The open review sheet, or null.
    readonly property var reviewSheet: reviewSheetLoader.item
    // "noFolders", "noWorktrees" or "list".
    readonly property string contentState: AppModel.watchedFolders.count === 0 ? "noFolders"
        : AppModel.worktrees.count === 0 ? "noWorktrees" : "list"
    readonly property alias listing: sections

    WorktreeSectionListModel {
        id: sections
        source: AppModel.worktrees
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The commands go on a line of their own when the window is too narrow for one. Decided
        // by the width the screen offers, not the toolbar's own: on one line the toolbar is never
        // laid out narrower than that line, so its own width would keep the line in a window made
        // smaller, and widen the whole screen past the window's edge.
        GridLayout {
            id: toolbar
            objectName: "toolbar"
            columns: screen.width - Layout.leftMargin - Layout.rightMargin
                     >= choices.implicitWidth + commands.implicitWidth + columnSpacing ? 2 : 1
            columnSpacing: 10
            rowSpacing: 6
            // Spans the screen, so the commands stand at its right edge: a layout grows no wider
            // than its items unless told.
            Layout.fillWidth: true
            Layout.maximumWidth: Number.POSITIVE_INFINITY
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8

            RowLayout {
                id: choices
                objectName: "choices"
                spacing: 10

                RowLayout {
                    objectName: "groupingPicker"
                    spacing: 0
                    Accessible.role: Accessible.PageTabList
                    Accessible.name: "Group by"
                    HoverHandler { id: groupingHover }
                    ToolTip.visible: groupingHover.hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Group worktrees by project or by cleanup safety"
                    Repeater {
                        model: sections.groupingOptions
                        delegate: Button {
                            required property var modelData
                            objectName: "grouping_" + modelData.value
                            text: modelData.title
                            checkable: true
                            checked: sections.grouping === modelData.value
                            onClicked: sections.grouping = modelData.value
                        }
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    text: "Filter"
                    color: Theme.secondaryText
                }
                ComboBox {
                    objectName: "filterPicker"
                    model: sections.filterOptions
                    textRole: "title"
                    valueRole: "value"
                    Accessible.name: "Filter"
                    currentIndex: Math.max(0, indexOfValue(sections.dispositionFilter))
                    onActivated: sections.dispositionFilter = currentValue
                    Layout.preferredWidth: 170
                }
            }
            RowLayout {
                id: commands
                spacing: 10
                Layout.alignment: Qt.AlignRight

                Button {
                    objectName: "checkPullRequestsButton"
                    text: "Check pull requests"
                    icon.name: Icons.name("cloud")
                    enabled: AppModel.githubStatus.isAuthenticated && AppModel.worktrees.count > 0
                             && !AppModel.isCheckingPullRequests
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Ask the GitHub CLI about pull requests for these branches"
                    onClicked: AppModel.refreshRemoteState()
                }
                Button {
                    objectName: "scanButton"
                    text: "Scan"
                    icon.name: Icons.name("arrow.clockwise")
                    enabled: !AppModel.isRefreshingWorktrees
                    onClicked: AppModel.refreshWorktrees(true)
                }
            }
        }
        // Worktrees gh could not be asked about keep what they showed; this says so, in gh's words.
        SymbolLabel {
            objectName: "pullRequestCheckError"
            visible: AppModel.pullRequestCheckError !== null
            text: AppModel.pullRequestCheckError !== null ? AppModel.pullRequestCheckError : ""
            symbolName: "exclamationmark.triangle"
            tint: Theme.orange
            font: Theme.callout
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
        }
        Rectangle {
            color: Theme.separator
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }

        EmptyStateView {
            objectName: "noFoldersState"
            visible: screen.contentState === "noFolders"
            title: "No folders are being watched"
            message: "Add the folder that holds your repositories. Tallowmere only looks where you point it."
            symbolName: "folder.badge.plus"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        EmptyStateView {
            objectName: "noWorktreesState"
            visible: screen.contentState === "noWorktrees"
            title: AppModel.isRefreshingWorktrees ? "Looking for repositories…" : "No worktrees found yet"
            message: AppModel.worktreeRefreshError !== null ? AppModel.worktreeRefreshError
                : "Scan to ask Git which worktrees are registered under your watched folders."
            symbolName: "arrow.triangle.branch"
            actionTitle: AppModel.isRefreshingWorktrees ? "" : "Scan now"
            action: AppModel.isRefreshingWorktrees ? null : function() { AppModel.refreshWorktrees(true) }
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        SplitView {
            id: split
            objectName: "split"
            visible: screen.contentState === "list"
            orientation: Qt.Horizontal
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Room for the list and the detail at their usual least widths.
            readonly property bool roomy: width >= 400 + 320 + 8

            ColumnLayout {
                objectName: "listColumn"
                spacing: 0
                // Narrower in the smallest windows, where the detail keeps the rest.
                SplitView.minimumWidth: split.roomy ? 400 : Math.max(200, split.width - detailColumn.SplitView.minimumWidth - 8)
                // Narrower in a small window, so the detail keeps its least width inside the
                // window (the split gives the filling item at least that, past its own edge).
                SplitView.preferredWidth: Math.max(SplitView.minimumWidth,
                                                   Math.min(480, split.width - detailColumn.SplitView.minimumWidth - 8))

                RowLayout {
                    objectName: "sizingLine"
                    visible: AppModel.sizingProgress !== null
                    spacing: 8
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.topMargin: 6
                    Layout.bottomMargin: 6
                    ProgressBar {
                        from: 0
                        to: 1
                        value: AppModel.sizingProgress !== null ? AppModel.sizingProgress.fraction : 0
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "sizingText"
                        textFormat: Text.PlainText
                        text: AppModel.sizingProgress !== null
                            ? "Measuring " + AppModel.sizingProgress.completed + "/" + AppModel.sizingProgress.total : ""
                        font: Theme.monospacedDigits(Theme.caption)
                        color: Theme.secondaryText
                    }
                }
                Rectangle {
                    visible: AppModel.sizingProgress !== null
                    color: Theme.separator
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                }
                TextField {
                    objectName: "searchField"
                    placeholderText: "Repository, branch, or path"
                    Accessible.name: "Search worktrees"
                    onTextChanged: sections.searchText = text
                    Layout.fillWidth: true
                    Layout.margins: 8
                }
                KeyboardListView {
                    id: list
                    objectName: "worktreeList"
                    // Only while shown: a hidden list would still build rows for a list on its way out.
                    model: screen.contentState === "list" ? sections : null
                    // The keys pass over the project and safety headers.
                    canChoose: index => sections.valueAt(index, "kind") === "worktree"
                    keyRole: "worktreeID"
                    selectedKey: sections.selection
                    onKeyChosen: key => sections.selection = key
                    Accessible.name: "Worktrees"
                    clip: true
                    reuseItems: false
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    delegate: Item {
                        id: listRow
                        required property int index
                        required property string kind
                        required property string key
                        required property string worktreeID
                        required property string repositoryName
                        required property string displayBranch
                        required property bool isPinned
                        required property string sizeText
                        required property string disposition
                        required property bool isAgent
                        required property string pullRequestText
                        required property string lastActivityText
                        required property string title
                        required property string totalText
                        required property string countText
                        required property string linkedText
                        required property string reclaimableText
                        required property string attentionText
                        required property string accessibilityLabel
                        readonly property bool isSelected: kind === "worktree" && worktreeID === sections.selection

                        objectName: key
                        width: ListView.view.width
                        implicitHeight: loader.implicitHeight

                        Rectangle {
                            anchors.fill: parent
                            anchors.leftMargin: 6
                            anchors.rightMargin: 6
                            radius: 6
                            visible: listRow.isSelected
                            color: Theme.faded(Theme.accent, 0.18)
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: listRow.kind === "worktree"
                            onClicked: {
                                sections.selection = listRow.worktreeID
                                list.forceActiveFocus()
                            }
                        }
                        Loader {
                            id: loader
                            x: 14
                            width: parent.width - 28
                            sourceComponent: listRow.kind === "worktree" ? worktreeRow
                                : listRow.kind === "project" ? projectHeader : dispositionHeader
                        }
                        Component {
                            id: worktreeRow
                            WorktreeRow {
                                repositoryName: listRow.repositoryName
                                displayBranch: listRow.displayBranch
                                isPinned: listRow.isPinned
                                sizeText: listRow.sizeText
                                disposition: listRow.disposition
                                isAgent: listRow.isAgent
                                pullRequestText: listRow.pullRequestText
                                lastActivityText: listRow.lastActivityText
                                accessibilityLabel: listRow.accessibilityLabel
                                Accessible.selected: listRow.isSelected
                                Accessible.onPressAction: sections.selection = listRow.worktreeID
                            }
                        }
                        Component {
                            id: projectHeader
                            ProjectSectionHeader {
                                topPadding: listRow.index === 0 ? 6 : 14
                                name: listRow.title
                                totalText: listRow.totalText
                                countText: listRow.countText
                                linkedText: listRow.linkedText
                                reclaimableText: listRow.reclaimableText
                                attentionText: listRow.attentionText
                                accessibilityLabel: listRow.accessibilityLabel
                            }
                        }
                        Component {
                            id: dispositionHeader
                            // An item, not a control: a control's accessible role is its own.
                            Item {
                                implicitWidth: groupLine.implicitWidth
                                implicitHeight: groupLine.implicitHeight + (listRow.index === 0 ? 6 : 14) + 2
                                Accessible.role: Accessible.Heading
                                Accessible.name: listRow.accessibilityLabel
                                RowLayout {
                                    id: groupLine
                                    anchors.fill: parent
                                    anchors.topMargin: listRow.index === 0 ? 6 : 14
                                    anchors.bottomMargin: 2
                                    Label {
                                        objectName: "groupTitle"
                                        textFormat: Text.PlainText
                                        text: listRow.title
                                        font: Theme.calloutMedium
                                        Accessible.ignored: true
                                    }
                                    Item {
                                        Layout.fillWidth: true
                                    }
                                    Label {
                                        objectName: "groupCount"
                                        textFormat: Text.PlainText
                                        text: listRow.countText
                                        font: Theme.monospacedDigits(Theme.callout)
                                        color: Theme.secondaryText
                                        Accessible.ignored: true
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Item {
                id: detailColumn
                objectName: "detailColumn"
                SplitView.minimumWidth: split.roomy ? 320 : 260
                SplitView.fillWidth: true

                Loader {
                    id: detailLoader
                    objectName: "detailLoader"
                    anchors.fill: parent
                    active: sections.hasSelected
                    sourceComponent: WorktreeDetailView {
                        detail: sections.selected
                        onPreserveAndClean: screen.cleanupTarget = sections.selected.worktree
                    }
                }
                EmptyStateView {
                    objectName: "noSelectionState"
                    anchors.fill: parent
                    visible: !sections.hasSelected
                    title: "Select a worktree"
                    message: "Tallowmere shows its Git state, what would be preserved, and what would be removed."
                    symbolName: "sidebar.right"
                }
            }
        }
    }

    Loader {
        id: reviewSheetLoader
        objectName: "reviewSheetLoader"
        active: screen.cleanupTarget !== null
        sourceComponent: CleanupReviewSheet {
            worktree: screen.cleanupTarget
            Component.onCompleted: open()
            onClosed: screen.cleanupTarget = null
        }
    }
}
