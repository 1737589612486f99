import QtQuick
import QtQuick.Controls
import QtTest
import Tallowmere
import TallowmereTesting

Item {
    id: host
    width: 1080
    height: 720

    Component {
        id: screenComponent
        WorktreesView { anchors.fill: parent }
    }
    Component {
        id: sizedComponent
        WorktreesView { height: host.height }
    }
    Component {
        id: windowComponent
        // The main window's content, sized as a window.
        RootView { selection: "worktrees" }
    }
    ViewTestCase {
        name: "WorktreesView"

        function initTestCase() {
            verify(WorktreeFixture.loadRepositories())
        }
        function cleanupTestCase() {
            WorktreeFixture.restore()
        }
        function init() {
            failOnWarnings()
            DesktopServices.clear()
            WorktreeFixture.reset()
        }

        function makeScreen() {
            const screen = createTemporaryObject(screenComponent, host)
            verify(screen !== null)
            waitForRendering(screen)
            return screen
        }
        function row(screen, name) {
            return findChild(screen, "worktree:" + WorktreeFixture.idOf(name))
        }
        function select(screen, name) {
            const item = row(screen, name)
            verify(item !== null, "row " + name)
            mouseClick(item)
            compare(screen.listing.selection, WorktreeFixture.idOf(name))
            tryVerify(() => findChild(screen, "detailRepository") !== null)
        }
        function valueOf(screen, label) {
            const detailRow = findChild(findChild(screen, "detailLoader"), "row_" + label)
            return detailRow !== null && detailRow.visible ? findChild(detailRow, "value").text : null
        }
        // The list's rows, top to bottom, as their keys.
        function keys(screen) {
            const list = findChild(screen, "worktreeList")
            const shown = []
            for (let i = 0; i < list.count; ++i) {
                list.currentIndex = i
                shown.push(list.currentItem.key)
            }
            return shown
        }

        // The toolbar keeps its commands at its right edge, on the line of the choices wherever
        // both fit, and every control inside the window: at the least, the usual and a large size.
        function test_toolbarIsOneLineWhereverItFits_data() {
            return [
                { tag: "720x480", width: 720, height: 480, oneLine: false },
                { tag: "1080x720", width: 1080, height: 720, oneLine: true },
                { tag: "1440x900", width: 1440, height: 900, oneLine: true },
            ]
        }
        function test_toolbarIsOneLineWhereverItFits(data) {
            const root = createTemporaryObject(windowComponent, host, { width: data.width, height: data.height })
            const screen = findChild(root, "detail").item
            tryVerify(() => findChild(screen, "worktreeList") !== null && findChild(screen, "split").visible)
            waitForRendering(root)
            compare(pastRightEdge(root, root), [])
            const toolbar = findChild(screen, "toolbar")
            const top = item => item.mapToItem(root, 0, 0).y
            const controls = ["grouping_project", "grouping_safety", "filterPicker", "checkPullRequestsButton", "scanButton"]
                .map(name => findChild(toolbar, name))
            for (const control of controls) {
                verify(control.visible && control.width > 0, control.objectName)
                const at = control.mapToItem(root, 0, 0)
                verify(at.x >= 0 && at.y >= 0 && at.y + control.height <= root.height, control.objectName + " inside the window")
            }
            const first = controls[0]
            const scan = controls[4]
            compare(Math.abs(top(scan) - top(first)) < 1, data.oneLine,
                    "Scan at " + top(scan) + ", the choices at " + top(first))
            compare(Math.abs(top(controls[3]) - top(scan)) < 1, true)
            // The choices stand together at the left, the commands end at the toolbar's right edge,
            // which is the screen's less its margin.
            const choices = findChild(toolbar, "choices")
            compare(first.mapToItem(toolbar, 0, 0).x, 0)
            fuzzyCompare(controls[2].mapToItem(toolbar, controls[2].width, 0).x, choices.implicitWidth, 1)
            fuzzyCompare(scan.mapToItem(screen, scan.width, 0).x, screen.width - 16, 1)
            fuzzyCompare(toolbar.width, screen.width - 32, 1)
        }

        function test_noFoldersWinsOverWorktrees() {
            WorktreeFixture.setNoWatchedFolders()
            verify(AppModel.worktrees.count > 0)
            const screen = makeScreen()
            const state = findChild(screen, "noFoldersState")
            verify(state.visible)
            compare(findChild(state, "emptyStateTitle").text, "No folders are being watched")
            compare(findChild(state, "emptyStateMessage").text,
                    "Add the folder that holds your repositories. Tallowmere only looks where you point it.")
            compare(state.symbolName, "folder.badge.plus")
            verify(!findChild(state, "emptyStateAction").visible)
            verify(!findChild(screen, "split").visible)

            const scan = findChild(screen, "scanButton")
            verify(scan.visible && scan.enabled)
            mouseClick(scan)
            tryCompare(AppModel.worktrees, "count", 0)
        }

        function test_noWorktreesWhileAndAfterARefresh() {
            ViewFixture.setWorktrees([])
            ViewFixture.setRefreshingWorktrees(true)
            const screen = makeScreen()
            const state = findChild(screen, "noWorktreesState")
            verify(state.visible)
            compare(findChild(state, "emptyStateTitle").text, "Looking for repositories…")
            compare(findChild(state, "emptyStateMessage").text,
                    "Scan to ask Git which worktrees are registered under your watched folders.")
            verify(!findChild(state, "emptyStateAction").visible)
            verify(!findChild(screen, "scanButton").enabled)

            ViewFixture.setRefreshingWorktrees(false)
            WorktreeFixture.setRefreshError("Git was not found on this computer.")
            compare(findChild(state, "emptyStateTitle").text, "No worktrees found yet")
            compare(findChild(state, "emptyStateMessage").text, "Git was not found on this computer.")
            const action = findChild(state, "emptyStateAction")
            verify(action.visible)
            compare(action.text, "Scan now")

            mouseClick(action)
            tryVerify(() => AppModel.worktrees.count > 0, 20000)
            tryCompare(AppModel, "isRefreshingWorktrees", false)
            verify(findChild(screen, "split").visible)
            // The scan sizes what it found; the sizing line goes when that ends.
            tryCompare(AppModel, "sizingProgress", null, 20000)
            verify(!findChild(screen, "sizingLine").visible)
        }

        function test_sizingLineOnlyWhileSizing() {
            const screen = makeScreen()
            const line = findChild(screen, "sizingLine")
            verify(!line.visible)
            ViewFixture.setSizing(3, 12)
            verify(line.visible)
            compare(findChild(line, "sizingText").text, "Measuring 3/12")
            ViewFixture.clearSizing()
            verify(!line.visible)
        }

        function test_checkPullRequestsNeedsASignedInCLIAndWorktrees() {
            const screen = makeScreen()
            const button = findChild(screen, "checkPullRequestsButton")
            WorktreeFixture.setSignedIn(false)
            verify(!button.enabled)
            WorktreeFixture.setSignedIn(true)
            verify(button.enabled)
            ViewFixture.setWorktrees([])
            verify(!button.enabled)
            WorktreeFixture.setSignedIn(false)
        }

        // gh cannot answer "Check pull requests": the worktree keeps the pull request it showed,
        // and the screen says how many could not be checked, in gh's words drawn as plain text,
        // until a check gh answers.
        function test_aCheckGhCannotAnswerKeepsWhatWasShownAndSaysWhy() {
            const id = WorktreeFixture.addScratchWorktreeOnGitHub("checked")
            verify(id.length > 0)
            WorktreeFixture.setPullRequest(id, 12, "draft", "https://github.com/octo/app/pull/12")
            WorktreeFixture.failGitHubLists(1, "HTTP 502: <b>Bad Gateway</b>")
            const screen = makeScreen()
            const notice = findChild(screen, "pullRequestCheckError")
            verify(!notice.visible)
            const button = findChild(screen, "checkPullRequestsButton")
            verify(button.enabled)

            mouseClick(button)
            tryVerify(() => notice.visible, 30000)
            const words = findChild(notice, "symbolLabelText")
            compare(words.textFormat, Text.PlainText)
            // gh's mark is the repository's: every linked worktree on a branch was asked about.
            verify(/^Pull requests could not be checked for \d+ worktrees, which show what they showed before\. gh said: HTTP 502: <b>Bad Gateway<\/b>\.$/
                   .test(words.text), words.text)
            select(screen, "checked")
            compare(findChild(screen, "pullRequestLink").text, "#12 · Draft")

            WorktreeFixture.answerGitHubLists()
            mouseClick(button)
            tryVerify(() => !notice.visible, 30000)
            tryVerify(() => findChild(screen, "pullRequestLink") === null || !findChild(screen, "pullRequestLink").visible)
        }

        function test_filterOffersAllThenTheDispositionsInDeclarationOrder() {
            const screen = makeScreen()
            const filter = findChild(screen, "filterPicker")
            const titles = []
            for (let i = 0; i < filter.count; ++i)
                titles.push(filter.textAt(i))
            compare(titles, ["All", "Safe to clean", "Preserved remotely", "Preserve first", "In use", "Needs review",
                             "Cannot clean"])
        }

        function test_rowsShowTheirFacts() {
            WorktreeFixture.setPullRequest(WorktreeFixture.idOf("agent"), 12, "draft", "https://github.com/o/r/pull/12")
            WorktreeFixture.setSize(WorktreeFixture.idOf("feature"), 0)
            WorktreeFixture.setSafety(WorktreeFixture.idOf("feature"), "cleanMerged")
            WorktreeFixture.setPinned(WorktreeFixture.idOf("feature"), true)
            const screen = makeScreen()

            const agent = row(screen, "agent")
            verify(findChild(agent, "rowSource").visible)
            compare(findChild(agent, "rowSource").text, "Claude")
            compare(findChild(agent, "rowPullRequest").text, "PR #12 Draft")
            verify(!findChild(agent, "rowPin").visible)

            const feature = row(screen, "feature")
            verify(!findChild(feature, "rowSource").visible)
            verify(!findChild(feature, "rowPullRequest").visible)
            verify(findChild(feature, "rowPin").visible)
            compare(findChild(feature, "rowSize").text, "~" + Format.bytes(0))
            compare(findChild(feature, "rowBadge").title, "Safe to clean")
            compare(feature.accessibilityLabel, "project, feature, Safe to clean, " + Format.bytes(0))
        }

        function test_projectHeadersCountWhatIsListed() {
            const screen = makeScreen()
            let header = findChild(screen, "project:" + WorktreeFixture.idOf("project"))
            verify(header !== null)
            compare(findChild(header, "headerCount").text, "7 worktrees")
            compare(findChild(header, "headerLinked").text, "· 6 linked")
            verify(header.accessibilityLabel.endsWith(" total, 7 worktrees"))

            findChild(screen, "searchField").text = "merging"
            header = findChild(screen, "project:" + WorktreeFixture.idOf("project"))
            compare(findChild(header, "headerCount").text, "1 worktree")
            compare(findChild(header, "headerLinked").text, "· 1 linked")
            verify(header.accessibilityLabel.endsWith(" total, 1 worktrees"))
            verify(!findChild(header, "headerReclaimable").visible)
        }

        function test_searchIgnoresCaseKeepsSpacesAndReadsPaths() {
            const screen = makeScreen()
            const search = findChild(screen, "searchField")
            const feature = "worktree:" + WorktreeFixture.idOf("feature")
            search.text = "FEATURE"
            compare(keys(screen), ["project:" + WorktreeFixture.idOf("project"), feature])
            search.text = "feature "
            compare(keys(screen), [])
            search.text = "worktrees/FEAT"
            compare(keys(screen).filter(k => k.startsWith("worktree:")), [feature])
        }

        function test_safetyGroupsAndFilter() {
            WorktreeFixture.setSafety(WorktreeFixture.idOf("feature"), "manualReview")
            WorktreeFixture.setSafety(WorktreeFixture.idOf("detached"), "submoduleRequiresReview")
            WorktreeFixture.setSafety(WorktreeFixture.idOf("locked"), "activeOrLocked")
            const screen = makeScreen()
            mouseClick(findChild(screen, "grouping_safety"))
            compare(screen.listing.grouping, "safety")
            const shown = keys(screen)
            verify(shown.indexOf("disposition:needsReview") >= 0)
            verify(shown.indexOf("disposition:needsReview") < shown.indexOf("disposition:inUse"))

            const filter = findChild(screen, "filterPicker")
            filter.currentIndex = 5
            filter.activated(5)
            compare(screen.listing.dispositionFilter, "needsReview")
            const filtered = keys(screen)
            compare(filtered[0], "disposition:needsReview")
            compare(filtered.filter(k => k.startsWith("disposition:")).length, 1)
            const header = findChild(screen, "disposition:needsReview")
            compare(findChild(header, "groupCount").text, String(filtered.length - 1))
        }

        function test_selectionOutlivesFilteringAndLeavesWithTheWorktree() {
            const screen = makeScreen()
            verify(findChild(screen, "noSelectionState").visible)
            select(screen, "feature")
            compare(findChild(screen, "detailRepository").text, "project")
            findChild(screen, "searchField").text = "nothing is called this"
            compare(keys(screen), [])
            verify(findChild(screen, "detailRepository") !== null)
            verify(!findChild(screen, "noSelectionState").visible)

            WorktreeFixture.removeWorktree(WorktreeFixture.idOf("feature"))
            const empty = findChild(screen, "noSelectionState")
            verify(empty.visible)
            compare(findChild(empty, "emptyStateTitle").text, "Select a worktree")
            compare(screen.listing.selection, WorktreeFixture.idOf("feature"))
        }

        function test_detailCleanupBoxForEveryVerdict_data() {
            const verdicts = ["mainWorktree", "bareRepository", "activeOrLocked", "cleanDisposable", "cleanMerged",
                              "remotelyPreserved", "openPullRequest", "committedButUnpushed", "dirtyTrackedChanges",
                              "untrackedChanges", "detachedWithUniqueCommits", "sensitiveIgnoredFiles",
                              "mergeOrRebaseInProgress", "unresolvedConflicts", "submoduleRequiresReview",
                              "unsupportedRemote", "inaccessible", "manualReview"]
            const rows = []
            for (const verdict of verdicts) {
                for (const pinned of [false, true])
                    rows.push({ tag: verdict + (pinned ? " pinned" : ""), verdict: verdict, pinned: pinned })
            }
            return rows
        }
        function test_detailCleanupBoxForEveryVerdict(data) {
            const id = WorktreeFixture.idOf("feature")
            WorktreeFixture.setSafety(id, data.verdict)
            WorktreeFixture.setPinned(id, data.pinned)
            WorktreeFixture.setHeadRemotelyPreserved(id, false)
            const screen = makeScreen()
            select(screen, "feature")
            const isProtected = ["mainWorktree", "bareRepository", "inaccessible"].includes(data.verdict)
            const inProgress = ["activeOrLocked", "mergeOrRebaseInProgress", "unresolvedConflicts"].includes(data.verdict)
            const box = findChild(screen, "cleanupBox")
            const button = findChild(box, "preserveAndCleanButton")
            compare(findChild(box, "cleanupStop").visible, isProtected || inProgress)
            compare(button.visible, !isProtected && !inProgress)
            compare(findChild(screen, "pinButton").text, data.pinned ? "Unpin" : "Pin")
            compare(findChild(screen, "detailExplanation").text, Format.safetyExplanation(data.verdict))
            if (isProtected) {
                compare(findChild(box, "cleanupSymbol").symbolName, "lock")
                compare(findChild(box, "cleanupStopText").text, Format.safetyExplanation(data.verdict))
            } else if (inProgress) {
                compare(findChild(box, "cleanupSymbol").symbolName, "hand.raised")
                compare(findChild(box, "cleanupStopText").text, "Finish what is in progress here, then refresh.")
            } else {
                compare(findChild(box, "cleanupNote").text,
                        "Tallowmere will preserve this work on a recovery branch before removing the worktree.")
                compare(button.enabled, !data.pinned)
                compare(findChild(box, "unpinNote").visible, data.pinned)
            }
        }

        // What the cleanup would refuse is named in the cleanup box, whatever the verdict, and no
        // "Preserve & Clean" is offered.
        function test_whatTheCleanupRefusesIsNamedInsteadOfOfferingIt_data() {
            const hidden = "Git status does not show the changes to these files, which the index marks skip-worktree or "
                + "assume-unchanged: settings.conf. No commit would hold them: clear those marks and review the changes first."
            const repository = "Another Git repository lies inside the ignored folder vendor: removing the worktree would "
                + "delete it with its changes and commits. Move it out or clean it on its own first."
            // Both mount texts say what unmounting does; neither asks for it.
            const unmounting = " Unmounting it takes those files away with that file system, and a RAM disk (tmpfs) "
                + "erases them for good."
            const mount = "The worktree's folder is a mount point: the worktree lives on a RAM disk or another file system "
                + "mounted there, and git would delete the files on it and then fail to remove the folder." + unmounting
            const mountInside = "A file system is mounted inside the worktree at cache: removing the worktree would delete "
                + "the files on it." + unmounting
            return [
                { tag: "hidden changes", verdict: "manualReview", hidden: ["settings.conf"], mounts: [], repository: "",
                  reasons: [hidden] },
                { tag: "a repository inside, beside staged work", verdict: "dirtyTrackedChanges", hidden: [], mounts: [],
                  repository: "vendor", reasons: [repository] },
                { tag: "a RAM disk, beside untracked files", verdict: "untrackedChanges", hidden: [], mounts: ["."],
                  repository: "", reasons: [mount] },
                { tag: "a RAM disk inside, beside untracked files", verdict: "untrackedChanges", hidden: [], mounts: ["cache"],
                  repository: "", reasons: [mountInside] },
                { tag: "all three", verdict: "manualReview", hidden: ["settings.conf"], mounts: ["cache", "."],
                  repository: "vendor", reasons: [hidden, repository, mount] },
                { tag: "submodules ever initialised", verdict: "manualReview", hidden: [], mounts: [], repository: "",
                  submodules: true, reasons: ["Git does not remove a worktree whose submodules were ever initialised"] },
            ]
        }
        function test_whatTheCleanupRefusesIsNamedInsteadOfOfferingIt(data) {
            const id = WorktreeFixture.idOf("feature")
            WorktreeFixture.setSafety(id, data.verdict)
            WorktreeFixture.setHiddenChanges(id, data.hidden)
            WorktreeFixture.setMountPoints(id, data.mounts)
            if (data.repository.length > 0)
                WorktreeFixture.setRepositoryInside(id, data.repository)
            WorktreeFixture.setSubmodulesInitialized(id, data.submodules === true)
            const screen = makeScreen()
            select(screen, "feature")
            const box = findChild(screen, "cleanupBox")
            verify(!findChild(box, "preserveAndCleanButton").visible)
            verify(findChild(box, "cleanupStop").visible)
            compare(findChild(box, "cleanupSymbol").symbolName, "hand.raised")
            compare(findChild(box, "cleanupStopText").text, "Tallowmere does not clean this worktree as it is:")
            const column = findChild(box, "cleanupStop").parent
            const shown = []
            for (let i = 0; i < column.children.length; ++i) {
                if (column.children[i].objectName === "reviewReason")
                    shown.push(column.children[i].text)
            }
            compare(shown.length, data.reasons.length)
            for (let i = 0; i < shown.length; ++i)
                verify(shown[i].startsWith(data.reasons[i]), shown[i])
        }

        // Files that could not be compared without the repository's own filter are named under the
        // verdict; the cleanup, which reads them through the filter, is still offered.
        function test_filesNotComparedAreNamedAndTheCleanupIsOffered() {
            const id = WorktreeFixture.idOf("feature")
            WorktreeFixture.setSafety(id, "manualReview")
            WorktreeFixture.setUncompared(id, ["config/app.enc.yaml", "config/db.enc.yaml"])
            const screen = makeScreen()
            select(screen, "feature")
            verify(findChild(screen, "detailUncompared").visible)
            compare(findChild(screen, "detailUncomparedText").text,
                    "Without the repository's own filter, which Tallowmere does not run on its own, Git could not "
                    + "compare these files with what the repository stores: config/app.enc.yaml, config/db.enc.yaml. "
                    + "They are as Git last wrote them, by their size and times; a cleanup reads them through the "
                    + "filter first.")
            verify(findChild(screen, "preserveAndCleanButton").visible)
            verify(findChild(screen, "preserveAndCleanButton").enabled)

            WorktreeFixture.setUncompared(id, [])
            const plain = makeScreen()
            select(plain, "feature")
            verify(!findChild(plain, "detailUncompared").visible)
        }

        function test_pinButtonGoesThroughTheModel() {
            const id = WorktreeFixture.idOf("feature")
            WorktreeFixture.setSafety(id, "cleanDisposable")
            WorktreeFixture.setPinned(id, false)
            const screen = makeScreen()
            select(screen, "feature")
            const pin = findChild(screen, "pinButton")
            mouseClick(pin)
            tryCompare(pin, "text", "Unpin")
            verify(!findChild(screen, "preserveAndCleanButton").enabled)
            compare(findChild(screen, "unpinNote").text, "Unpin this worktree to clean it.")
            verify(findChild(screen, "unpinNote").visible)
            verify(findChild(row(screen, "feature"), "rowPin").visible)
            mouseClick(pin)
            tryCompare(pin, "text", "Pin")
            verify(findChild(screen, "preserveAndCleanButton").enabled)
            verify(!findChild(screen, "unpinNote").visible)
        }

        // A pin the model could not store is said in the detail of that worktree, until the next press.
        function test_aFailedPinIsShownInTheDetail() {
            const id = WorktreeFixture.idOf("feature")
            WorktreeFixture.setPinned(id, false)
            const screen = makeScreen()
            select(screen, "feature")
            const failure = findChild(screen, "pinFailure")
            verify(!failure.visible)
            AppModel.pinChangeFailed(id, "The disk is full.")
            verify(failure.visible)
            compare(failure.text, "Could not pin this worktree: The disk is full.")
            // Another worktree's detail does not show it.
            select(screen, "project")
            verify(!findChild(screen, "pinFailure").visible)
            select(screen, "feature")

            WorktreeFixture.setPinned(id, true)
            AppModel.pinChangeFailed(id, "The disk is full.")
            compare(findChild(screen, "pinFailure").text, "Could not unpin this worktree: The disk is full.")
            mouseClick(findChild(screen, "pinButton"))
            verify(!findChild(screen, "pinFailure").visible)
        }

        function test_detailShowsTheGitFacts() {
            const screen = makeScreen()
            select(screen, "detached")
            verify(/^detached at [0-9a-f]{7}$/.test(valueOf(screen, "Branch")))
            compare(valueOf(screen, "HEAD").length, 12)
            verify(valueOf(screen, "Branch").endsWith(valueOf(screen, "HEAD").slice(0, 7)))
            compare(valueOf(screen, "Conflicts"), null)
            compare(valueOf(screen, "In progress"), null)

            select(screen, "merging")
            compare(valueOf(screen, "In progress"), "merge")
            compare(valueOf(screen, "Conflicts"), "1")

            select(screen, "dirty")
            compare(valueOf(screen, "Tracked changes"), "1")
            const ignored = findChild(screen, "ignoredFiles")
            verify(ignored.visible)
            const modules = findChild(ignored, "ignored_node_modules")
            compare(findChild(modules, "ignoredClass").text, "Rebuildable")
            compare(findChild(modules, "ignoredHint").text, "Rebuilt by npm install / pnpm install / yarn.")
            const env = findChild(ignored, "ignored_.env")
            compare(findChild(env, "ignoredClass").text, "Sensitive")
            verify(!findChild(env, "ignoredHint").visible)

            select(screen, "agent")
            compare(valueOf(screen, "Source"), "Claude")
            verify(!findChild(screen, "ignoredFiles").visible)
            // The clone's origin is a folder: no host, so the whole URL.
            verify(valueOf(screen, "origin").endsWith("remote.git"))
            verify(!findChild(screen, "noRemote").visible)
        }

        // Names from disk and git are drawn as they are: a branch holding a heading stays one line
        // of text, and an image tag loads nothing.
        function test_namesFromDiskAndGitAreDrawnAsPlainText() {
            const fragment = "<h1>big</h1><img src=\"missing.png\">"
            WorktreeFixture.setOutsideNames(WorktreeFixture.idOf("feature"), fragment)
            const screen = makeScreen()
            select(screen, "feature")
            compare(valueOf(screen, "Branch"), "feature/" + fragment)
            compare(valueOf(screen, "Upstream"), "origin/feature/" + fragment)
            // In the list: the project header and the row; in the detail: the repository, branch,
            // upstream, default branch, the remote's name and host, both ignored entries and the
            // inspection error.
            compare(checkDrawnAsPlainText(findChild(screen, "worktreeList"), fragment) >= 2, true)
            compare(checkDrawnAsPlainText(findChild(screen, "detailLoader"), fragment), 9)
        }

        // A value too long for its row is cut at its end, beside its label and inside the row and
        // the screen, at a narrow width as at a wide one. The labels this program writes are drawn whole; a remote's
        // name as long as the value gives way too, and is cut.
        function test_longValuesAreCutBesideTheirLabels_data() {
            // The screen's width in windows of 1080, 1000 and 970 pixels, beside the sidebar.
            return [
                { tag: "wide", width: host.width - 211 },
                { tag: "1000", width: 789 },
                { tag: "narrow", width: 760 },
            ]
        }
        function test_longValuesAreCutBesideTheirLabels(data) {
            const name = "a-very-long-name-".repeat(12)
            WorktreeFixture.setOutsideNames(WorktreeFixture.idOf("feature"), name)
            const screen = createTemporaryObject(sizedComponent, host, { width: data.width })
            waitForRendering(screen)
            select(screen, "feature")
            const detail = findChild(screen, "detailLoader")
            waitForRendering(detail)
            // The detail, its scroll bar with it, lies inside the screen.
            verify(detail.mapToItem(screen, detail.width, 0).x <= screen.width,
                   "the detail ends at " + detail.mapToItem(screen, detail.width, 0).x + " of " + screen.width)
            for (const label of ["Branch", "Upstream", "Default branch", name]) {
                const detailRow = findChild(detail, "row_" + label)
                verify(detailRow !== null && detailRow.visible, label)
                const title = findChild(detailRow, "detailLabel")
                const value = findChild(detailRow, "value")
                compare(title.text, label)
                if (label === name) {
                    verify(title.truncated, "the remote's name is cut")
                } else {
                    verify(!title.truncated, label)
                    labelMetrics.font = title.font
                    labelMetrics.text = title.text
                    verify(title.width >= labelMetrics.advanceWidth,
                           label + " is drawn " + title.width + " wide of " + labelMetrics.advanceWidth)
                }
                verify(value.truncated, label + " value is cut")
                const titleEnd = title.mapToItem(detailRow, title.width, 0).x
                const valueStart = value.mapToItem(detailRow, 0, 0).x
                const valueEnd = value.mapToItem(detailRow, value.width, 0).x
                verify(valueStart >= titleEnd, label + " ends at " + titleEnd + ", its value starts at " + valueStart)
                verify(valueEnd <= detailRow.width + 0.5, label + " value ends at " + valueEnd + " of " + detailRow.width)
                verify(detailRow.mapToItem(detail, detailRow.width, 0).x <= detail.width,
                       label + " row ends inside the pane")
            }
        }
        TextMetrics {
            id: labelMetrics
        }

        function test_anIgnoredFolderShowsAMeasuredSizeOrSaysItIsNotMeasured() {
            const screen = makeScreen()
            select(screen, "dirty")
            const modules = () => findChild(findChild(screen, "ignoredFiles"), "ignored_node_modules")
            // The listing never walks build output: no size is shown as if it were one.
            compare(findChild(modules(), "ignoredSize").text, "Not measured yet")

            // The sizing pass measures it with its worktree.
            AppModel.startSizing(true)
            tryVerify(() => findChild(modules(), "ignoredSize").text !== "Not measured yet", 20000)
            const size = findChild(modules(), "ignoredSize").text
            verify(/^~[1-9][0-9.,]* (KB|MB)$/.test(size), size)
        }

        function test_remoteStateAndItsLink() {
            const id = WorktreeFixture.idOf("feature")
            WorktreeFixture.setSafety(id, "openPullRequest")
            WorktreeFixture.setHeadRemotelyPreserved(id, true)
            WorktreeFixture.setPullRequest(id, 12, "draft", "https://github.com/o/r/pull/12")
            const screen = makeScreen()
            select(screen, "feature")
            compare(valueOf(screen, "Commits on the remote"), "Yes")
            compare(findChild(screen, "cleanupNote").text,
                    "Your commits already exist on the remote. Tallowmere will verify that before removing anything.")
            const link = findChild(screen, "pullRequestLink")
            compare(link.text, "#12 · Draft")
            mouseClick(link)
            compare(DesktopServices.calls, ["openUrl https://github.com/o/r/pull/12"])

            WorktreeFixture.setHeadRemotelyPreserved(id, false)
            compare(valueOf(screen, "Commits on the remote"), "Not verified")
        }

        function test_openActionsGoThroughTheDesktop() {
            const screen = makeScreen()
            select(screen, "feature")
            const path = findChild(screen, "detailPath").text
            compare(findChild(screen, "revealButton").text, "Show in Files")
            compare(findChild(screen, "terminalButton").text, "Open in Terminal")
            mouseClick(findChild(screen, "revealButton"))
            compare(DesktopServices.calls, ["reveal " + path])
            mouseClick(findChild(screen, "terminalButton"))
            compare(DesktopServices.calls, ["reveal " + path, "openTerminal " + path])
        }

        function test_mainWorktreeIsLocked() {
            const screen = makeScreen()
            select(screen, "project")
            compare(findChild(screen, "cleanupStopText").text,
                    "This is the repository's main checkout. Tallowmere never removes it.")
            verify(!findChild(screen, "preserveAndCleanButton").visible)
        }

        function test_preserveAndCleanOpensTheSheetForThatWorktree() {
            const id = WorktreeFixture.idOf("feature")
            WorktreeFixture.setSafety(id, "cleanDisposable")
            WorktreeFixture.setPinned(id, false)
            const screen = makeScreen()
            mouseClick(findChild(screen, "grouping_safety"))
            select(screen, "feature")
            mouseClick(findChild(screen, "preserveAndCleanButton"))
            verify(screen.cleanupTarget !== null)
            compare(screen.cleanupTarget.id, id)
            const sheet = findChild(screen, "reviewSheetLoader").item
            tryCompare(sheet, "opened", true)
            compare(sheet.worktree.path, findChild(screen, "detailPath").text)
            sheet.close()
            tryCompare(screen, "cleanupTarget", null)
            compare(screen.listing.selection, id)
            compare(screen.listing.grouping, "safety")
        }
    }
}
