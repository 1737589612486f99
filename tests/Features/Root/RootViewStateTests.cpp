/*
 * Drives RootViewState over a test AppModel to check the storage status line and the onboarding
 * decision made when the root view appears. makeState builds the model, sets absolute thresholds
 * and binds the state. The tests then change storage readings, watched folders, worktrees and
 * settings on the model, and read the state's properties and signals. An appearance may start a
 * worktree refresh, which tests replace through setWorktreeRefresh with a lambda returning a
 * future they control; this shows when the onboarding decision waits for that future and when it
 * is made at once. The last test blocks the gh commands to show that start-up does not wait on
 * them.
 */
#include "ApplicationModel/ModelTesting.h"

#include "ApplicationModel/Areas/StorageModel.h"
#include "ApplicationModel/Areas/WatchedFoldersModel.h"
#include "ApplicationModel/Areas/WorktreesModel.h"
#include "Features/Root/RootViewState.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Support/FakeGitHubCLI.h"

#include <QPromise>
#include <QSignalSpy>

#include <atomic>
#include <future>

namespace {

// A watched folder with a fresh id at the given path.
WatchedFolder watchedFolder(const QString& path)
{
    WatchedFolder folder;
    folder.id = QUuid::createUuid();
    folder.path = path;
    folder.displayName = QStringLiteral("src");
    return folder;
}

// A main worktree whose repository root is its own path.
Worktree knownWorktree(const QString& path)
{
    Worktree worktree;
    worktree.path = path;
    worktree.repositoryRoot = path;
    worktree.repositoryName = QStringLiteral("app");
    worktree.isMain = true;
    return worktree;
}

} // namespace

class RootViewStateTest : public ModelTest {
protected:
    // Each call builds a model through makeModel and binds the same member state to it. The
    // thresholds are set before binding, so the first reading is judged against them.
    RootViewState& makeState()
    {
        AppModel& model = makeModel();
        // 200 GB and below is low, 50 GB and below critical.
        doubles.settings->setThresholdMode(ThresholdMode::absolute);
        doubles.settings->setWarningAbsoluteBytes(200'000'000'000);
        doubles.settings->setCriticalAbsoluteBytes(50'000'000'000);
        state.setModel(&model);
        return state;
    }

    RootViewState state;
};

TEST_F(RootViewStateTest, StorageStatusShowsOnlyWhileSpaceIsLow)
{
    struct Case {
        const char* name;
        std::optional<qint64> available;
        bool shown;
        QString title;
        QString symbol;
        QString freeText;
    };
    // Each case is measured against a 500 GB volume. 300 GB is above the 200 GB warning, 100 GB
    // lies between warning and the 50 GB critical mark, and 10 GB is below critical.
    const QList<Case> cases{
        {"no reading", std::nullopt, false, "Healthy", "checkmark.circle", QStringLiteral("\u2014 free")},
        {"normal", 300'000'000'000, false, "Healthy", "checkmark.circle", ByteFormatting::string(300'000'000'000) + " free"},
        {"warning", 100'000'000'000, true, "Low space", "exclamationmark.triangle", ByteFormatting::string(100'000'000'000) + " free"},
        {"critical", 10'000'000'000, true, "Critically low", "exclamationmark.octagon", ByteFormatting::string(10'000'000'000) + " free"},
        // A volume reporting less than nothing shows zero.
        {"negative", -5'000, true, "Critically low", "exclamationmark.octagon", ByteFormatting::string(0) + " free"},
    };
    RootViewState& status = makeState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the reading on the same state, so a status from the case before must
        // not linger.
        model->storageArea().setStorage(c.available ? std::optional(doubles.snapshot(*c.available, 500'000'000'000))
                                                    : std::nullopt);
        EXPECT_EQ(status.showsStorageStatus(), c.shown);
        EXPECT_EQ(status.storageStatusTitle(), c.title);
        EXPECT_EQ(status.storageStatusSymbol(), c.symbol);
        EXPECT_EQ(status.storageStatusFreeText(), c.freeText);
    }
}

TEST_F(RootViewStateTest, StorageStatusNotifiesOnEveryReadingAndThresholdChange)
{
    RootViewState& status = makeState();
    QSignalSpy changed(&status, &RootViewState::storageStatusChanged);
    model->storageArea().setStorage(doubles.snapshot(300'000'000'000, 500'000'000'000));
    // Checked as at least one, so the test does not depend on how many times a single change is
    // signalled.
    ASSERT_GE(changed.count(), 1);
    EXPECT_FALSE(status.showsStorageStatus());

    changed.clear();
    // Raising the warning to 400 GB while 300 GB is free turns the status on without a new
    // reading.
    doubles.settings->setWarningAbsoluteBytes(400'000'000'000);
    ASSERT_GE(changed.count(), 1);
    EXPECT_TRUE(status.showsStorageStatus());

    changed.clear();
    // A new reading that stays low still notifies, so the free text follows it to 290 GB.
    model->storageArea().setStorage(doubles.snapshot(290'000'000'000, 500'000'000'000));
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(status.storageStatusFreeText(), ByteFormatting::string(290'000'000'000) + " free");
}

TEST_F(RootViewStateTest, AppearingWithoutRefreshDecidesOnOnboardingAtOnce)
{
    struct Case {
        const char* name;
        bool folders;
        bool worktrees;
        bool completed;
        bool showOnboarding;
    };
    // Onboarding shows unless it was completed. No case pairs watched folders with an empty
    // worktree list, so none of them starts a refresh.
    const QList<Case> cases{
        {"first launch", false, false, false, true},
        {"completed, nothing watched", false, false, true, false},
        {"worktrees already known", true, true, false, true},
        {"completed with worktrees", true, true, true, false},
        {"worktrees without folders", false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RootViewState& root = makeState();
        model->watchedFoldersArea().setWatchedFolders(c.folders ? QList{watchedFolder(QStringLiteral("/src"))}
                                                                : QList<WatchedFolder>{});
        model->worktreesArea().setWorktrees(c.worktrees ? QList{knownWorktree(QStringLiteral("/src/app"))}
                                                        : QList<Worktree>{});
        doubles.settings->setHasCompletedOnboarding(c.completed);
        QSignalSpy refreshing(model.get(), &AppModel::isRefreshingWorktreesChanged);

        root.appear();

        EXPECT_EQ(root.showOnboarding(), c.showOnboarding);
        // No refresh ran: the refreshing flag never changed and no last refresh is recorded.
        EXPECT_EQ(refreshing.count(), 0);
        EXPECT_FALSE(model->lastWorktreeRefresh());
    }
}

TEST_F(RootViewStateTest, FoldersWithoutWorktreesRefreshWithSizesBeforeOnboarding)
{
    RootViewState& root = makeState();
    QList<bool> refreshes;
    QPromise<void> refreshing;
    // Records each includeSizes argument and hands back the test's own promise, so the refresh
    // ends only when the test finishes it.
    root.setWorktreeRefresh([&](bool includeSizes) {
        refreshes.append(includeSizes);
        return refreshing.future();
    });
    model->watchedFoldersArea().setWatchedFolders({watchedFolder(QStringLiteral("/src"))});

    // The promise is started but not finished, so the future stays pending across appear.
    refreshing.start();
    root.appear();
    EXPECT_EQ(refreshes, QList<bool>{true});
    // Runs pending events to show that no decision is made while the refresh is still pending.
    QCoreApplication::processEvents();
    EXPECT_FALSE(root.showOnboarding());

    // The decision comes when the refresh has finished.
    refreshing.finish();
    // The continuation runs through the event loop, so the test polls for up to 5 s instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.showOnboarding(); }, 5000));
}

TEST_F(RootViewStateTest, ALaunchWithStoredFoldersRefreshesOnceStartUpHasLoadedThem)
{
    RootViewState& root = makeState();
    QList<bool> refreshes;
    root.setWorktreeRefresh([&](bool includeSizes) {
        refreshes.append(includeSizes);
        return QtFuture::makeReadyFuture();
    });
    // The folder is stored, but the model's list stays empty until start-up loads it.
    ASSERT_TRUE(model->services().folderStore->add(doubles.homeFolder()));
    ASSERT_TRUE(model->watchedFolders().isEmpty());

    root.startAndAppear();
    // Start-up loads asynchronously. The single refresh, with sizes, must come after the folder
    // has reached the model.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !refreshes.isEmpty(); }, 20000));
    EXPECT_EQ(refreshes, QList<bool>{true});
    EXPECT_EQ(model->watchedFolders().size(), 1);
}

TEST_F(RootViewStateTest, AnAppearanceWaitingForItsRefreshGivesWayToANewerOne)
{
    RootViewState& root = makeState();
    QPromise<void> first;
    root.setWorktreeRefresh([&](bool) { return first.future(); });
    model->watchedFoldersArea().setWatchedFolders({watchedFolder(QStringLiteral("/src"))});
    first.start();
    root.appear();

    // Meanwhile the worktrees arrived and onboarding was completed: the newer appearance decides.
    model->worktreesArea().setWorktrees({knownWorktree(QStringLiteral("/src/app"))});
    doubles.settings->setHasCompletedOnboarding(true);
    // Worktrees are now known and onboarding is completed, so this appearance decides at once
    // without a refresh.
    root.appear();
    // The spy starts after the second appearance, so it counts only what the older pending refresh
    // might change.
    QSignalSpy onboarding(&root, &RootViewState::showOnboardingChanged);
    first.finish();
    // Gives the first future's continuation time to run; it must leave the newer decision alone.
    QTest::qWait(50);
    EXPECT_FALSE(root.showOnboarding());
    EXPECT_EQ(onboarding.count(), 0);
}

TEST_F(RootViewStateTest, DismissingTheSheetHidesItUntilTheNextAppearance)
{
    RootViewState& root = makeState();
    root.appear();
    ASSERT_TRUE(root.showOnboarding());
    // Dismissal hides the sheet for now. Onboarding is still not completed, so the next appearance
    // shows it again.
    root.onboardingDismissed();
    EXPECT_FALSE(root.showOnboarding());
    root.appear();
    EXPECT_TRUE(root.showOnboarding());
}

// The gh checks can take seconds: the first-run sheet and the first worktree refresh go ahead while
// they run, and the checks still end with the status known.
TEST_F(RootViewStateTest, TheFirstAppearanceDoesNotWaitForTheGitHubChecks)
{
    FakeGitHubCLI gh;
    // Canned answers make gh look installed and signed in once its calls get through.
    gh.answer(QStringLiteral("version"), {FakeGitHubCLI::versionOutput(), {}, 0});
    gh.answer(QStringLiteral("auth-status"), {{}, FakeGitHubCLI::signedInStatus(QStringLiteral("github.com")), 0});
    doubles.useGitHubCLI(gh.executablePath());
    struct Case {
        const char* name;
        bool storedFolder;
    };
    for (const Case c : {Case{"first launch: the sheet", false}, Case{"stored folders: the refresh", true}}) {
        SCOPED_TRACE(c.name);
        // Held in shared pointers so the copies in the gate lambda stay valid even if the runner
        // still holds the gate after this iteration ends.
        auto released = std::make_shared<std::promise<void>>();
        std::shared_future<void> release = released->get_future().share();
        auto ghWaiting = std::make_shared<std::atomic<bool>>(false);
        // The gate stops only gh invocations. Each one raises the waiting flag, then blocks until
        // released or until 30 s pass.
        doubles.runner->setGate([release, ghWaiting, ghPath = gh.executablePath()](const CommandInvocation& invocation) {
            if (invocation.executablePath != ghPath)
                return;
            *ghWaiting = true;
            release.wait_for(std::chrono::seconds(30));
        });
        RootViewState& root = makeState();
        QList<bool> refreshes;
        root.setWorktreeRefresh([&](bool includeSizes) {
            refreshes.append(includeSizes);
            return QtFuture::makeReadyFuture();
        });
        if (c.storedFolder) {
            ASSERT_TRUE(model->services().folderStore->add(doubles.homeFolder()));
        }

        root.startAndAppear();
        // Waiting for a blocked gh call first makes sure the checks are really in flight while the
        // appearance is judged.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ghWaiting->load(); }, 20000));
        // Without a stored folder the appearance shows the onboarding sheet; with one it starts
        // the worktree refresh.
        const auto appeared = [&] { return c.storedFolder ? !refreshes.isEmpty() : root.showOnboarding(); };
        EXPECT_TRUE(QTest::qWaitFor(appeared, 20000));
        // The checks are still blocked, so the GitHub status is not known yet.
        EXPECT_FALSE(model->githubStatus().isInstalled);

        // Releasing the gate lets the checks finish and the status become installed.
        released->set_value();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->githubStatus().isInstalled; }, 20000));
    }
}
