/*
 * Exercises the model's start-up over test doubles, a fake gh and a git sandbox. Start reads
 * storage, publishes the watched folders, attaches the notification delegate and registers
 * categories, then starts monitoring and checks integrations. While monitoring runs, a second
 * start does nothing; with monitoring off, every start repeats the work. Other tests cover a
 * failed storage reading, git or gh absent, git vanishing later, build output found only once git
 * is known, notification buttons, and an event loop that must keep turning while commands block. A
 * derived fixture leaves an interrupted cleanup on disk, which start-up recovers, or leaves alone
 * without the lock.
 */
#include "ApplicationModel/ModelTesting.h"

#include "ApplicationModel/Areas/DeveloperFilesModel.h"
#include "Persistence/WatchedFolderStore.h"
#include "Services/Cleanup/Interrupted/CleanupRunRecordStore.h"
#include "Services/GitHub/GitHubCLIService.h"
#include "Services/GitHub/UnavailableGitHubService.h"
#include "Services/Notifications/NotificationAction.h"
#include "Services/Notifications/NotificationCenterDelegate.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Support/FakeGitHubCLI.h"
#include "Support/GitSandbox.h"

#include <QSignalSpy>
#include <QTimer>

#include <future>

namespace {

// Logs the moments the model's own state changes, beside what the doubles log.
void logStateChanges(AppModel& model, EventLog& log)
{
    // The model's own changes go into the same log as the doubles' events, so a single list shows
    // their order.
    QObject::connect(&model, &AppModel::watchedFoldersChanged, [&log] { log.append(QStringLiteral("folders")); });
    QObject::connect(&model, &AppModel::isMonitoringChanged, [&log] { log.append(QStringLiteral("monitoring")); });
}

// Keeps every event that is not a git command, so the order check covers only the other events and
// does not depend on which git commands run.
QStringList withoutGit(const QStringList& events)
{
    QStringList kept;
    for (const QString& event : events) {
        if (!event.startsWith(QStringLiteral("git ")))
            kept.append(event);
    }
    return kept;
}

} // namespace

class StartUp : public ModelTest {
protected:
    // Writes the folder to the store on disk before the model exists, so start-up finds it as
    // saved state.
    void watch(const QString& path)
    {
        WatchedFolderStore store(JsonFileStoreOptions{doubles.dataDirectory(), doubles.clock});
        ASSERT_TRUE(store.add(path));
    }

    // gh installed and signed in to github.com.
    void signIn()
    {
        // The fake gh answers the version query and a status naming github.com as signed in, both
        // exiting with 0.
        gh.answer(QStringLiteral("version"), {FakeGitHubCLI::versionOutput(), {}, 0});
        gh.answer(QStringLiteral("auth-status"), {{}, FakeGitHubCLI::signedInStatus(QStringLiteral("github.com")), 0});
    }

    FakeGitHubCLI gh;
    GitSandbox sandbox;
};

TEST_F(StartUp, ReadsStorageBeforeStateDelegateAndCategoriesThenMonitorsAndChecksIntegrations)
{
    watch(sandbox.path());
    doubles.useGitHubCLI(gh.executablePath());
    signIn();
    AppModel& model = makeModel();
    logStateChanges(model, *doubles.log);

    ASSERT_TRUE(await(model.start()));

    // Expected order: storage is read, folders are published, the delegate is attached, categories
    // are registered, monitoring starts, then gh is asked for its version and sign-in state.
    EXPECT_EQ(withoutGit(doubles.log->events()),
              (QStringList{"storage", "folders", "delegate", "categories", "monitoring", "gh --version", "gh auth"}));
    EXPECT_TRUE(model.storage());
    EXPECT_EQ(model.storageHistory().size(), 1u);
    EXPECT_TRUE(model.isMonitoring());
    EXPECT_TRUE(model.services().catalog);
    EXPECT_TRUE(model.services().coordinator);
    EXPECT_TRUE(model.githubStatus().isInstalled);
    EXPECT_EQ(model.githubStatus().authenticatedHosts, QStringList{QStringLiteral("github.com")});

    // While the capacity loop runs, start-up has nothing more to do.
    const QStringList before = doubles.log->events();
    // While monitoring runs, a second start adds no event and attaches no second delegate.
    ASSERT_TRUE(await(model.start()));
    EXPECT_EQ(doubles.log->events(), before);
    EXPECT_EQ(doubles.attachedDelegates, 1);
}

TEST_F(StartUp, WithMonitoringOffEveryStartRunsAgain)
{
    doubles.settings->setMonitoringEnabled(false);
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.start()));
    const auto firstDelegate = model.notificationDelegate();
    const auto firstCatalog = model.services().catalog;
    ASSERT_TRUE(await(model.start()));

    EXPECT_FALSE(model.isMonitoring());
    // With monitoring off, the second start reads storage and registers categories again, and it
    // builds a new delegate and a new catalog, so both pointers differ from the first ones.
    EXPECT_EQ(doubles.log->events().count(QStringLiteral("storage")), 2);
    EXPECT_EQ(doubles.notifications->inner.categoryRegistrations(), 2);
    EXPECT_EQ(doubles.attachedDelegates, 2);
    EXPECT_NE(model.notificationDelegate(), firstDelegate);
    EXPECT_NE(model.services().catalog, firstCatalog);
}

TEST_F(StartUp, AFailedReadingIsKeptAndStartUpGoesOn)
{
    // The capacity double fails with a missing-path error. Start still completes: it keeps the
    // error, attaches the delegate, and the menu bar value says storage is being checked.
    doubles.capacity->setResult(std::unexpected(Failure(TallowmereError::pathMissing(QStringLiteral("/")))));
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.start()));
    EXPECT_FALSE(model.storage());
    EXPECT_TRUE(model.lastStorageError());
    EXPECT_EQ(doubles.attachedDelegates, 1);
    EXPECT_EQ(model.menuBarAccessibilityValue(), QStringLiteral("Tallowmere: checking storage"));
}

TEST_F(StartUp, WithoutGitNoGitServiceIsBuiltAndGhIsNeverAsked)
{
    doubles.removeGit();
    doubles.useGitHubCLI(gh.executablePath());
    AppModel& model = makeModel();
    // Counts git-service notifications during start, for the two configurations checked below.
    QSignalSpy rebuilt(&model, &AppModel::gitServicesChanged);
    ASSERT_TRUE(await(model.start()));

    EXPECT_EQ(model.gitStatusMessage(), QStringLiteral("Git was not found on this computer."));
    // Without git, no runner, catalog, coordinator or GitHub service is built.
    EXPECT_FALSE(model.services().gitRunner);
    EXPECT_FALSE(model.services().catalog);
    EXPECT_FALSE(model.services().coordinator);
    EXPECT_FALSE(model.services().githubService);
    EXPECT_EQ(model.githubStatus(), GitHubIntegrationStatus::unavailable());
    EXPECT_TRUE(gh.calls().isEmpty());
    // Configured twice (start-up and the integrations check), and each configuration notifies.
    EXPECT_EQ(rebuilt.count(), 2);
}

TEST_F(StartUp, GitFoundWithoutGhGivesTheUnavailableService)
{
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.start()));
    EXPECT_FALSE(model.gitStatusMessage());
    // Git present with no gh configured gives the unavailable GitHub service, and its status
    // equals the unavailable status.
    EXPECT_NE(dynamic_cast<UnavailableGitHubService*>(model.services().githubService.get()), nullptr);
    EXPECT_EQ(model.githubStatus(), GitHubIntegrationStatus::unavailable());
}

TEST_F(StartUp, GitGoneLaterDropsTheGitServicesButKeepsGitHub)
{
    doubles.useGitHubCLI(gh.executablePath());
    signIn();
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.start()));
    // Kept so the test can show that losing git later neither replaces the GitHub service nor
    // changes its status.
    const auto github = model.services().githubService;
    const GitHubIntegrationStatus status = model.githubStatus();
    ASSERT_NE(dynamic_cast<GitHubCLIService*>(github.get()), nullptr);
    ASSERT_TRUE(status.isInstalled);

    doubles.removeGit();
    // After git is removed, refreshing integrations drops the catalog and coordinator but keeps
    // the same GitHub service object.
    ASSERT_TRUE(await(model.refreshIntegrations()));

    EXPECT_EQ(model.gitStatusMessage(), QStringLiteral("Git was not found on this computer."));
    EXPECT_FALSE(model.services().catalog);
    EXPECT_FALSE(model.services().coordinator);
    EXPECT_EQ(model.services().githubService, github);
    EXPECT_EQ(model.githubStatus(), status);
}

TEST_F(StartUp, BuildOutputInsideARepositoryIsOfferedOnceGitIsFound)
{
    const QString repository = sandbox.makeRepository(QStringLiteral("app"));
    sandbox.commitFile(repository, QStringLiteral("README.md"), "read me\n");
    sandbox.writeFile(repository, QStringLiteral("node_modules/left-pad/index.js"), "module.exports = 1;\n");
    watch(sandbox.path());
    AppModel& model = makeModel();

    // Before start-up the provider has no git, and offers nothing inside a work tree.
    ASSERT_TRUE(await(model.developerFilesArea().refreshDeveloperCandidates()));
    ASSERT_TRUE(model.developerCandidates().isEmpty());

    // Once start has found git, the node_modules folder in the committed repository is the single
    // candidate, given by its full path, and the developer-file scan has finished.
    ASSERT_TRUE(await(model.start()));
    ASSERT_TRUE(await(model.refreshDeveloperCandidates()));
    ASSERT_EQ(model.developerCandidates().size(), 1);
    EXPECT_EQ(model.developerCandidates()[0].path, repository + QStringLiteral("/node_modules"));
    EXPECT_FALSE(model.isScanningDeveloperFiles());
}

TEST_F(StartUp, NotificationButtonsReachTheModelUntilItIsGone)
{
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.start()));
    const std::shared_ptr<NotificationCenterDelegate> delegate = model.notificationDelegate();
    ASSERT_TRUE(delegate);

    // Snooze-hour sets the snooze to one hour after the double clock's time, and ignore sets it to
    // the tracker's distant-future value.
    delegate->didReceive(NotificationResponse{toRaw(NotificationAction::snoozeHour), {}});
    ASSERT_TRUE(model.incident().snoozedUntil);
    EXPECT_EQ(*model.incident().snoozedUntil, doubles.clock->now().addSecs(3600));
    delegate->didReceive(NotificationResponse{toRaw(NotificationAction::ignore), {}});
    EXPECT_EQ(model.incident().snoozedUntil, StorageIncidentTracker::distantFuture());

    // The delegate outlives the model through its shared pointer. The test only requires that a
    // response arriving after the model is gone completes.
    this->model.reset();
    delegate->didReceive(NotificationResponse{toRaw(NotificationAction::snoozeDay), {}});
}

TEST_F(StartUp, TheEventLoopKeepsTurningWhileServicesBlock)
{
    doubles.useGitHubCLI(gh.executablePath());
    // Every command waits until the GUI thread lets it go: were the GUI thread blocked in the
    // call, nobody could, and the command would give up waiting.
    auto released = std::make_shared<std::promise<void>>();
    // A shared future, so every gated command can wait on the same release.
    std::shared_future<void> release = released->get_future().share();
    std::atomic<int> gaveUp = 0;
    // Each command waits up to ten seconds for the release and counts one give-up if it does not
    // come.
    doubles.runner->setGate([release, &gaveUp](const CommandInvocation&) {
        if (release.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            ++gaveUp;
    });
    AppModel& model = makeModel();
    // The release comes from a timer on the GUI thread 50 ms later, and it can fire only if
    // start's commands leave that thread free.
    QTimer::singleShot(50, [released] { released->set_value(); });

    // No give-ups and a logged gh version check show that start ran its commands without holding
    // up the event loop.
    ASSERT_TRUE(await(model.start()));
    EXPECT_EQ(gaveUp.load(), 0);
    EXPECT_TRUE(doubles.log->events().contains(QStringLiteral("gh --version")));
}

// A cleanup cut short by the end of the program, as its next start finds it: the worktree on the
// recovery branch with the reviewed file staged over the user's own staging, and the run's record.
class InterruptedCleanupAtStartUp : public StartUp {
protected:
    void SetUp() override
    {
        // Builds the state on disk: a repository with one commit and a worktree on branch feature
        // holding a changed tracked file, a file staged by hand and an untracked file.
        repository = sandbox.makeRepository(QStringLiteral("repo"));
        sandbox.commitFile(repository, QStringLiteral("app.txt"), "app\n");
        worktree = sandbox.filePath(QStringLiteral("feature"));
        sandbox.git(repository, {"worktree", "add", "--quiet", "-b", "feature", worktree});
        sandbox.writeFile(worktree, QStringLiteral("app.txt"), "changed\n");
        sandbox.writeFile(worktree, QStringLiteral("staged.txt"), "staged by hand\n");
        sandbox.writeFile(worktree, QStringLiteral("idea.txt"), "an idea\n");
        sandbox.git(worktree, {"add", "staged.txt"});
        // The user's own staging, compared again after recovery.
        stagedBefore = staged();

        const GitCommandRunner git(std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath());
        // The index snapshot is taken before the branch switch so it holds the user's staging. The
        // record is saved with its snapshot at the staging stage.
        const auto snapshot = IndexSnapshot::take(git, worktree);
        ASSERT_TRUE(snapshot);
        CleanupRunRecord record;
        record.id = QUuid::createUuid();
        record.instanceID = QUuid::createUuid();
        record.date = doubles.clock->now();
        record.repositoryName = QStringLiteral("repo");
        record.repositoryRoot = repository;
        record.worktreePath = worktree;
        record.originalBranch = QStringLiteral("feature");
        record.originalHeadSHA = sandbox.revision(worktree);
        record.recoveryBranch = QStringLiteral("tallowmere/recovery/feature");
        record.stage = CleanupStage::staging;
        CleanupRunRecordStore store(JsonFileStoreOptions{doubles.dataDirectory(), doubles.clock});
        ASSERT_TRUE(store.keepIndexSnapshot(record, *snapshot));
        ASSERT_TRUE(store.save(record));
        // The worktree is then left as a cut-short run would leave it: on the recovery branch,
        // with app.txt and idea.txt staged over the user's staging.
        sandbox.git(worktree, {"switch", "--quiet", "-c", *record.recoveryBranch});
        sandbox.git(worktree, {"add", "app.txt", "idea.txt"});
    }

    // Names with their status letters, so both which files are staged and how they changed are
    // compared.
    QString staged() const { return QString::fromUtf8(sandbox.git(worktree, {"diff", "--cached", "--name-status"})); }
    QString branch() const { return QString::fromUtf8(sandbox.git(worktree, {"symbolic-ref", "--short", "HEAD"})).trimmed(); }
    std::vector<CleanupRunRecord> records() const
    {
        // Reads the records from disk on every call, so it sees what start-up removed.
        return CleanupRunRecordStore(JsonFileStoreOptions{doubles.dataDirectory(), doubles.clock}).records();
    }

    QString repository;
    QString worktree;
    QString stagedBefore;
};

TEST_F(InterruptedCleanupAtStartUp, BecomesAReceiptInTheHistoryAndTheWorktreeIsPutBack)
{
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.start()));

    // Start turns the record into a single interrupted receipt at the staging stage, switches the
    // worktree back to feature, restores the staging exactly and deletes the record.
    ASSERT_EQ(model.receipts().size(), 1);
    const CleanupReceipt& receipt = model.receipts().front();
    EXPECT_EQ(receipt.outcome, CleanupOutcome::interrupted);
    EXPECT_EQ(receipt.worktreePath, worktree);
    EXPECT_EQ(receipt.finalStage, CleanupStage::staging);
    EXPECT_EQ(branch(), QStringLiteral("feature"));
    EXPECT_EQ(staged(), stagedBefore);
    EXPECT_TRUE(records().empty());
}

TEST_F(InterruptedCleanupAtStartUp, IsLeftAloneByAnInstanceWithoutTheLock)
{
    AppServices services = doubles.services();
    // Without permission to recover, start makes no receipt, leaves the recovery branch checked
    // out and keeps the record.
    services.recoversInterruptedCleanups = false;
    model = std::make_unique<AppModel>(services);
    ASSERT_TRUE(await(model->start()));

    EXPECT_TRUE(model->receipts().isEmpty());
    EXPECT_EQ(branch(), QStringLiteral("tallowmere/recovery/feature"));
    EXPECT_EQ(records().size(), 1u);
}
