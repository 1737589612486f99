/*
 * Drives the application model's worktree commands against a real repository on disk: listing
 * refreshes, folder sizing, pinning and the pull-request lookup through a scripted gh. SetUp adds
 * two linked worktrees and records the sandbox in the watched-folder store before any model
 * exists, so the model that startedModel makes and starts finds them on its first listing. Each
 * test calls commands that return futures and awaits them on the event loop. waitForServices and
 * awaitSizing let a test stop between the work done on the service pool and the moment its result
 * is applied.
 */
#include "ApplicationModel/ModelTesting.h"

#include "ApplicationModel/Areas/WatchedFoldersModel.h"
#include "ApplicationModel/Areas/WorktreesModel.h"
#include "Persistence/WatchedFolderStore.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Support/FakeGitHubCLI.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/LogCapture.h"

#include <QDir>
#include <QSignalSpy>
#include <QThreadPool>

namespace {

// Log categories that LogCapture listens on: the listing's "Discovered" lines arrive under the
// first, the sizing's "Sized" lines under the second.
const QString gitCategory = QStringLiteral("com.tallowmere.app.git");
const QString scannerCategory = QStringLiteral("com.tallowmere.app.scanner");

} // namespace

// The worktree commands over a real repository with a bare remote and two linked worktrees.
class WorktreeCommands : public ModelTest {
protected:
    void SetUp() override
    {
        // With the fixture's seed repository and its clone, these two make the four worktrees
        // across two projects that the first listing reports.
        fixture.addWorktree(QStringLiteral("feature"));
        fixture.addWorktree(QStringLiteral("fix"));
        // Written to the store directly and before makeModel, so the model reads the sandbox as a
        // watched folder when it starts.
        WatchedFolderStore store(JsonFileStoreOptions{doubles.dataDirectory(), doubles.clock});
        ASSERT_TRUE(store.add(fixture.sandbox.path()));
    }

    AppModel& startedModel()
    {
        AppModel& model = makeModel();
        // EXPECT rather than ASSERT, because ASSERT returns early and so works only in functions
        // returning void, not in one returning a reference.
        EXPECT_TRUE(await(model.start()));
        EXPECT_TRUE(model.services().catalog);
        return model;
    }

    // Waits until no sizing runs any more.
    static bool awaitSizing(AppModel& model)
    {
        // Both the area's sizing task and the published progress must be gone; the check is polled
        // with the event loop running, for up to 20 seconds.
        return QTest::qWaitFor([&] { return !model.worktreesArea().hasSizingTask() && !model.sizingProgress(); }, 20000);
    }

    // Waits for the work on the service threads without running the event loop: what they found
    // is not applied yet.
    static void waitForServices(AppModel& model)
    {
        // servicePool comes back const, hence the cast; waitForDone blocks this thread, so the
        // results the pool posts back stay queued until the event loop runs again.
        const_cast<QThreadPool&>(model.services().servicePool).waitForDone();
    }

    // Pushes go to GitHub (fetches stay on the local remote), where gh, signed in, finds one draft
    // pull request, #7, for the branch "feature".
    void answerPullRequestsThroughGh()
    {
        // Only the push address changes, so fetches keep reaching the fixture's bare remote while
        // the pull-request lookup sees a GitHub address.
        fixture.sandbox.git(fixture.repository, {"remote", "set-url", "--push", "origin", "https://github.com/octo/project.git"});
        // Each answer holds standard output, standard error and the exit code; the signed-in
        // status is answered on standard error.
        gh.answer(QStringLiteral("version"), {FakeGitHubCLI::versionOutput(), {}, 0});
        gh.answer(QStringLiteral("auth-status"), {{}, FakeGitHubCLI::signedInStatus(QStringLiteral("github.com")), 0});
        // Every pr-list call gets this one item, read back below as pull request 7, a draft, for
        // the head branch feature.
        gh.answer(QStringLiteral("pr-list"), {FakeGitHubCLI::list({FakeGitHubCLI::pullRequestItem(7, "OPEN", true, "feature")}), {}, 0});
        // Each test calls this before its model is made.
        doubles.useGitHubCLI(gh.executablePath());
    }

    GitWorktreeFixture fixture;
    FakeGitHubCLI gh;
};

TEST_F(WorktreeCommands, ARefreshAskedWhileOneRunsListsOnceMoreAfterIt)
{
    AppModel& model = startedModel();
    // Captured from here on, so only lines logged by this test's refreshes are counted below.
    LogCapture log(gitCategory);
    const QString feature = StandardizedPath::of(fixture.worktreePath(QStringLiteral("feature")));

    // Passing true asks for sizing after the listing; the two later refreshes pass false.
    QFuture<void> first = model.refreshWorktrees(true);
    ASSERT_TRUE(model.isRefreshingWorktrees());
    // The listing has run, its result not yet applied, when a cleanup removes a worktree and asks
    // for a new listing.
    waitForServices(model);
    // The first listing's result, still queued, holds the feature worktree, which is why its log
    // line says four worktrees.
    fixture.sandbox.git(fixture.repository, {"worktree", "remove", "--force", fixture.worktreePath(QStringLiteral("feature"))});
    // Both requests arrive while the first refresh is still busy; the log below shows they share
    // one further listing instead of running one each.
    QFuture<void> second = model.refreshWorktrees(false);
    QFuture<void> third = model.refreshWorktrees(false);
    // The second future waits for that further listing, so it cannot be finished yet.
    EXPECT_FALSE(second.isFinished());
    EXPECT_TRUE(model.isRefreshingWorktrees());

    ASSERT_TRUE(await(second));
    ASSERT_TRUE(await(third));
    ASSERT_TRUE(await(first));
    EXPECT_FALSE(model.isRefreshingWorktrees());
    // After the follow-up listing a timestamp is recorded and no error remains.
    EXPECT_TRUE(model.lastWorktreeRefresh());
    EXPECT_FALSE(model.worktreeRefreshError());
    // The fixture's seed repository and its clone with the one linked worktree left.
    EXPECT_EQ(model.worktrees().size(), 3);
    for (const Worktree& worktree : model.worktrees())
        EXPECT_NE(worktree.id(), feature);
    // Two requests while one ran make one listing more; the sizing asked for follows the last.
    EXPECT_EQ(log.messages().filter(QStringLiteral("Discovered")),
              (QStringList{QStringLiteral("Discovered 4 worktree(s) across 2 project(s)"),
                           QStringLiteral("Discovered 3 worktree(s) across 2 project(s)")}));
    // Sizing runs after the last listing, so only the three remaining rows are sized, each to more
    // than zero bytes.
    ASSERT_TRUE(awaitSizing(model));
    for (const Worktree& worktree : model.worktrees())
        EXPECT_GT(worktree.sizeBytes, 0) << worktree.path.toStdString();
}

TEST_F(WorktreeCommands, WithoutEnabledFoldersTheListEmptiesSilently)
{
    AppModel& model = startedModel();
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    ASSERT_FALSE(model.worktrees().isEmpty());
    // Kept to show that a refresh with nothing to list leaves the timestamp untouched.
    const std::optional<QDateTime> refreshed = model.lastWorktreeRefresh();
    // Moving the clock by 60 seconds makes any new timestamp differ from the one kept.
    doubles.clock->advance(std::chrono::seconds(60));

    // With no watched folders there is nothing to list, and the refresh below returns a future
    // that is already finished.
    model.watchedFoldersArea().setWatchedFolders({});
    // Captured after the folders are cleared, so the empty log shows that the refresh itself
    // logged nothing.
    LogCapture log(gitCategory);
    QFuture<void> refresh = model.refreshWorktrees(true);
    EXPECT_TRUE(refresh.isFinished());
    EXPECT_TRUE(model.worktrees().isEmpty());
    EXPECT_FALSE(model.worktreeRefreshError());
    EXPECT_EQ(model.lastWorktreeRefresh(), refreshed);
    EXPECT_FALSE(model.isRefreshingWorktrees());
    // The refresh asked for sizing with true, yet no sizing task starts for an empty list.
    EXPECT_FALSE(model.worktreesArea().hasSizingTask());
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(WorktreeCommands, WithoutGitTheListStaysAndTheReasonShows)
{
    // Git is removed before the model exists, so start itself already runs without it.
    doubles.removeGit();
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.start()));
    // One default-constructed row, so a kept list shows as a size of one.
    model.worktreesArea().setWorktrees({Worktree{}});
    // The future still completes normally; the failure shows only in worktreeRefreshError.
    ASSERT_TRUE(await(model.refreshWorktrees(true)));
    EXPECT_EQ(model.worktrees().size(), 1);
    ASSERT_TRUE(model.worktreeRefreshError());
    // The error repeats the model's git status message, or this sentence where the model gives
    // none.
    EXPECT_EQ(*model.worktreeRefreshError(), model.gitStatusMessage().value_or(QStringLiteral("Git was not found on this computer.")));
}

TEST_F(WorktreeCommands, SizingCountsUpInListOrderAndAReplacedRunNeverClearsTheNewOne)
{
    // 262,144 bytes (256 KiB) ignored under build/ in the feature worktree, written before the
    // listing.
    fixture.writeIgnored(fixture.worktreePath(QStringLiteral("feature")), QStringLiteral("build/blob.bin"), 256 * 1024);
    AppModel& model = startedModel();
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    // Four here: the seed repository, its clone and the two linked worktrees.
    const int total = static_cast<int>(model.worktrees().size());
    LogCapture log(scannerCategory);

    QList<std::optional<SizingProgress>> seen;
    // Records every value published, so updates from a replaced run or duplicate updates would
    // show up as extra entries.
    QObject::connect(&model, &AppModel::sizingProgressChanged, [&] { seen.append(model.sizingProgress()); });
    // Both calls are made back to back on this thread, before any sizing result can be delivered.
    model.startSizing(true);
    // The first run is replaced at once; whatever it posts afterwards must not reach the state.
    model.startSizing(true);
    ASSERT_TRUE(awaitSizing(model));

    QList<std::optional<SizingProgress>> expected;
    // With four rows the expected values are {0,4}, {1,4}, {2,4}, {3,4} and {4,4}, then nullopt
    // when the run ends: six values, and nothing from the replaced run.
    for (int completed = 0; completed <= total; ++completed)
        expected.append(SizingProgress{completed, total});
    expected.append(std::nullopt);
    EXPECT_EQ(seen, expected);
    for (const Worktree& worktree : model.worktrees())
        EXPECT_GT(worktree.sizeBytes, 0) << worktree.path.toStdString();
    const QString line = QStringLiteral("Sized %1 worktree(s)").arg(total);
    // The two lines are identical because the replaced run still finishes and logs its full count,
    // although none of its progress reached the state.
    EXPECT_EQ(log.messages(), (QStringList{line, line}));
}

TEST_F(WorktreeCommands, ACancelledSizingKeepsTheSizesAndLogsTheFullCount)
{
    AppModel& model = startedModel();
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    QList<Worktree> rows = model.worktrees();
    // 4242 on every row, so any size written by the cancelled run would show.
    for (Worktree& row : rows)
        row.sizeBytes = 4242;
    model.worktreesArea().setWorktrees(rows);
    const int total = static_cast<int>(rows.size());
    LogCapture log(scannerCategory);

    model.startSizing(true);
    // Cancelling clears both the progress and the task at once, before the run itself has stopped.
    model.cancelSizing();
    EXPECT_FALSE(model.sizingProgress());
    EXPECT_FALSE(model.worktreesArea().hasSizingTask());
    // The cancelled run still logs its count when it finishes. Waiting for that line, then 50 ms
    // more, gives late results time to arrive before the sizes are checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.messages().isEmpty(); }, 20000));
    QTest::qWait(50);

    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("Sized %1 worktree(s)").arg(total)});
    EXPECT_FALSE(model.sizingProgress());
    for (const Worktree& worktree : model.worktrees())
        EXPECT_EQ(worktree.sizeBytes, 4242) << worktree.path.toStdString();
}

TEST_F(WorktreeCommands, APinIsShownOnlyOnceStored)
{
    AppModel& model = startedModel();
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    const QString feature = StandardizedPath::of(fixture.worktreePath(QStringLiteral("feature")));
    // Returns the row's pin, or fails the test and returns false when no row has that id.
    const auto pinOf = [&](const QString& id) {
        for (const Worktree& worktree : model.worktrees()) {
            if (worktree.id() == id)
                return worktree.isPinned;
        }
        ADD_FAILURE() << "no row " << id.toStdString();
        return false;
    };

    ASSERT_TRUE(await(model.togglePin(feature)));
    EXPECT_TRUE(pinOf(feature));
    // A second store reading the same directory shows that the pin was written to disk.
    EXPECT_TRUE(WatchedFolderStore(JsonFileStoreOptions{doubles.dataDirectory(), doubles.clock}).pinnedWorktreePaths().contains(feature));
    // The pin survives a fresh listing, so it comes from the store and not from the previous rows.
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    EXPECT_TRUE(pinOf(feature));

    // A folder where the store's file belongs refuses every write, also to root.
    const QString file = QDir(doubles.dataDirectory()).filePath(QString::fromLatin1(WatchedFolderStore::fileName));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/occupied")));
    // The spy is made just before the failing toggle, so it holds only that failure.
    QSignalSpy failures(&model, &AppModel::pinChangeFailed);
    ASSERT_TRUE(await(model.togglePin(feature)));
    // The toggle's future still completes, and the row keeps the stored pin instead of showing the
    // change that was never stored.
    EXPECT_TRUE(pinOf(feature));
    ASSERT_EQ(failures.size(), 1);
    // The signal carries the worktree id first and a non-empty reason second.
    EXPECT_EQ(failures[0][0].toString(), feature);
    EXPECT_FALSE(failures[0][1].toString().isEmpty());
}

TEST_F(WorktreeCommands, RemoteStateAttachesPullRequestsThroughGh)
{
    answerPullRequestsThroughGh();
    AppModel& model = startedModel();
    // The listing alone attaches no pull request; only refreshRemoteState asks gh.
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    const QString feature = StandardizedPath::of(fixture.worktreePath(QStringLiteral("feature")));
    const auto rowOf = [&](const QString& id) -> std::optional<Worktree> {
        for (const Worktree& worktree : model.worktrees()) {
            if (worktree.id() == id)
                return worktree;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(rowOf(feature));
    EXPECT_FALSE(rowOf(feature)->pullRequest);

    ASSERT_TRUE(await(model.refreshRemoteState()));
    const std::optional<Worktree> row = rowOf(feature);
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->pullRequest);
    EXPECT_EQ(row->pullRequest->number, 7);
    EXPECT_TRUE(row->pullRequest->isDraft);
    // The main worktree is never looked up; each linked one with a branch is, in its own folder.
    QStringList folders;
    // Collects the folder of each pr-list call, standardized like the worktree ids.
    for (const FakeGitHubCLI::Call& call : gh.calls()) {
        if (call.command == QStringLiteral("pr-list"))
            folders.append(StandardizedPath::of(call.directory));
    }
    EXPECT_TRUE(folders.contains(feature));
    // gh is never run in the fixture's main repository.
    EXPECT_FALSE(folders.contains(StandardizedPath::of(fixture.repository)));
    for (const Worktree& worktree : model.worktrees()) {
        if (worktree.isMain) {
            EXPECT_FALSE(worktree.pullRequest) << worktree.path.toStdString();
        }
    }
}

// gh stops answering (the host's 502, then no network): the pull requests shown stay, and the model
// says how many worktrees could not be checked, in gh's words, until a check gh answers.
TEST_F(WorktreeCommands, RemoteStateKeepsWhatGhCouldNotAnswerAndSaysHowMany)
{
    answerPullRequestsThroughGh();
    AppModel& model = startedModel();
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    const QString feature = StandardizedPath::of(fixture.worktreePath(QStringLiteral("feature")));
    // Busy while gh is asked, so the button waits for the answer.
    QFuture<void> first = model.refreshRemoteState();
    // The future is not awaited yet, so the busy flag can be seen right after the call.
    EXPECT_TRUE(model.isCheckingPullRequests());
    ASSERT_TRUE(await(first));
    EXPECT_FALSE(model.isCheckingPullRequests());
    const QList<Worktree> checked = model.worktrees();
    const auto featureRow = std::ranges::find_if(checked, [&](const Worktree& row) { return row.id() == feature; });
    ASSERT_NE(featureRow, checked.end());
    ASSERT_TRUE(featureRow->pullRequest);
    ASSERT_EQ(featureRow->pullRequest->number, 7);
    // A check that gh answered leaves nothing counted as unchecked and no message.
    EXPECT_EQ(model.worktreesArea().uncheckedPullRequests(), 0);
    EXPECT_FALSE(model.pullRequestCheckError());
    // Made after the successful check, so it counts only the changes caused by the failing cases
    // and by the recovery.
    QSignalSpy changes(&model, &AppModel::pullRequestCheckChanged);

    // Both linked worktrees are asked about; gh answers neither.
    struct Case {
        const char* name;
        QByteArray said;
        QString words;
    };
    const Case cases[]{
        {"the host answers 502", FakeGitHubCLI::badGatewayError(), "gh said: HTTP 502: Bad Gateway (https://api.github.com/graphql)."},
        {"no network", FakeGitHubCLI::unreachableError(),
         "gh said: error connecting to api.github.com check your internet connection or https://githubstatus.com."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For this case every pr-list call exits with code 1 and gh's error on standard error.
        gh.answer(QStringLiteral("pr-list"), {{}, c.said, 1});
        ASSERT_TRUE(await(model.refreshRemoteState()));
        // The rows compare equal to those after the answered check, pull request 7 included.
        EXPECT_EQ(model.worktrees(), checked);
        // Two: feature and fix, the linked worktrees. The main worktrees are not asked about.
        EXPECT_EQ(model.worktreesArea().uncheckedPullRequests(), 2);
        EXPECT_EQ(model.pullRequestCheckError(),
                  "Pull requests could not be checked for 2 worktrees, which show what they showed before. " + c.words);
        // The Qt property gives the same text, or an empty string through value_or when there is
        // none.
        EXPECT_EQ(model.property("pullRequestCheckError").toString(), model.pullRequestCheckError().value_or(""));
    }
    // One change per case, since the message differs between the two.
    EXPECT_EQ(changes.size(), 2);

    gh.answer(QStringLiteral("pr-list"), {FakeGitHubCLI::list({FakeGitHubCLI::pullRequestItem(7, "OPEN", true, "feature")}), {}, 0});
    ASSERT_TRUE(await(model.refreshRemoteState()));
    EXPECT_EQ(model.worktreesArea().uncheckedPullRequests(), 0);
    EXPECT_FALSE(model.pullRequestCheckError());
    // With no error the property is a null QVariant, not an empty string.
    EXPECT_TRUE(model.property("pullRequestCheckError").isNull());
    // Clearing the message is the third change.
    EXPECT_EQ(changes.size(), 3);
}

TEST_F(WorktreeCommands, RemoteStateKeepsWhatChangedWhileItWasChecked)
{
    answerPullRequestsThroughGh();
    AppModel& model = startedModel();
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    const QString feature = StandardizedPath::of(fixture.worktreePath(QStringLiteral("feature")));
    const QString fix = StandardizedPath::of(fixture.worktreePath(QStringLiteral("fix")));

    // Started but not awaited, so the rows below replace the list while the check is still
    // pending.
    QFuture<void> check = model.refreshRemoteState();
    // Meanwhile the feature worktree is pinned and sized, and the fix worktree is removed.
    QList<Worktree> rows;
    for (Worktree row : model.worktrees()) {
        if (row.id() == fix)
            continue;
        if (row.id() == feature) {
            row.isPinned = true;
            row.sizeBytes = 2 * 1024 * 1024;
        }
        rows.append(row);
    }
    // The rows are replaced directly in the area, without a listing: fix is dropped and feature is
    // pinned at 2 MiB (2,097,152 bytes).
    model.worktreesArea().setWorktrees(rows);
    ASSERT_TRUE(await(check));

    // The check's result is merged into the rows present when it lands: fix does not come back,
    // and feature keeps its pin and size and gains pull request 7.
    ASSERT_EQ(model.worktrees().size(), rows.size());
    bool sawFeature = false;
    for (const Worktree& worktree : model.worktrees()) {
        EXPECT_NE(worktree.id(), fix);
        if (worktree.id() != feature)
            continue;
        sawFeature = true;
        EXPECT_TRUE(worktree.isPinned);
        EXPECT_EQ(worktree.sizeBytes, 2 * 1024 * 1024);
        ASSERT_TRUE(worktree.pullRequest);
        EXPECT_EQ(worktree.pullRequest->number, 7);
    }
    EXPECT_TRUE(sawFeature);
}
