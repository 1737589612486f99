/*
 * Tests the wording of cleanup notifications, then the model's cleanup, vault-restore and
 * developer-files removal commands over a real git repository. The fixture first records the
 * sandbox as a watched folder in the persisted store. startedModel then makes and starts the
 * model, and row finds a worktree among those the model lists. Each command is awaited through its
 * QFuture. Signals and model state (active cleanup, last receipt, receipts and removal errors)
 * show what reached the view.
 */
#include "Model/ModelTesting.h"

#include "Features/CleanupReview/CleanupModel.h"
#include "Features/CleanupReview/CleanupNotification.h"
#include "Features/DeveloperFiles/DeveloperFilesModel.h"
#include "Persistence/WatchedFolderStore.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/LogCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

TEST(CleanupNotificationText, TellsHowTheRunEnded)
{
    CleanupReceipt receipt;
    receipt.id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    receipt.repositoryName = QStringLiteral("app");
    // The expected identifier is the receipt id, upper-cased and without braces, after a
    // "cleanup." prefix; every outcome checked below must give this same identifier.
    const QString identifier = QStringLiteral("cleanup.0F8FAD5B-D9CB-469F-A165-70867728950E");

    struct Case {
        CleanupOutcome outcome;
        std::optional<QString> errorSummary;
        NotificationKind kind;
        QString title;
        QString body;
    };
    const QString done = QStringLiteral("Cleanup complete");
    const QString stopped = QStringLiteral("Cleanup stopped, work is safe");
    // Every outcome short of success is reported as cleanupFailed under the same title. An error
    // summary, when present, becomes the body; otherwise the body says nothing was deleted.
    const QList<Case> cases = {
        {CleanupOutcome::failed, QStringLiteral("Another cleanup is already running for this repository."), NotificationKind::cleanupFailed,
         stopped, QStringLiteral("Another cleanup is already running for this repository.")},
        {CleanupOutcome::partiallyCompleted, std::nullopt, NotificationKind::cleanupFailed, stopped, QStringLiteral("Nothing was deleted.")},
        {CleanupOutcome::cancelled, std::nullopt, NotificationKind::cleanupFailed, stopped, QStringLiteral("Nothing was deleted.")},
    };
    for (const Case& c : cases) {
        receipt.outcome = c.outcome;
        receipt.errorSummary = c.errorSummary;
        const NotificationRequestPayload payload = CleanupNotification::of(receipt);
        EXPECT_EQ(payload.kind, c.kind);
        EXPECT_EQ(payload.title, c.title);
        EXPECT_EQ(payload.body, c.body);
        EXPECT_EQ(payload.identifier, identifier);
        EXPECT_TRUE(payload.userInfo.isEmpty());
        EXPECT_FALSE(payload.delay);
    }

    receipt.outcome = CleanupOutcome::succeeded;
    // A negative reclaimed size still gives the usual success wording. Only the start and end of
    // the body are checked, so the size text between them is not pinned.
    receipt.reclaimedBytes = -5;
    const NotificationRequestPayload success = CleanupNotification::of(receipt);
    EXPECT_EQ(success.kind, NotificationKind::cleanupCompleted);
    EXPECT_EQ(success.title, done);
    EXPECT_TRUE(success.body.startsWith(QStringLiteral("Reclaimed about ")));
    EXPECT_TRUE(success.body.endsWith(QStringLiteral(" from app.")));
    EXPECT_EQ(success.identifier, identifier);
}

// The cleanup and developer-files commands over a real repository with a bare remote.
class CleanupCommands : public ModelTest {
protected:
    void SetUp() override
    {
        // Written before makeModel is called, so a model made by a test finds the sandbox among
        // its watched folders and lists that folder's worktrees.
        WatchedFolderStore store(JsonFileStoreOptions{doubles.dataDirectory(), doubles.clock});
        ASSERT_TRUE(store.add(fixture.sandbox.path()));
    }

    AppModel& startedModel()
    {
        AppModel& model = makeModel();
        // Checks that start finished and left a coordinator among the model's services.
        EXPECT_TRUE(await(model.start()));
        EXPECT_TRUE(model.services().coordinator);
        return model;
    }

    // Matches on the worktree id, which must equal the cleaned path, so a path with a trailing
    // slash or dot segments still finds its row. Returns a pointer into the model's current
    // worktree list, or null when no row matches.
    const Worktree* row(AppModel& model, const QString& path)
    {
        for (const Worktree& worktree : model.worktrees()) {
            if (worktree.id() == QDir::cleanPath(path))
                return &worktree;
        }
        return nullptr;
    }

    GitWorktreeFixture fixture;
};

TEST_F(CleanupCommands, WithoutGitPreflightFailsAndExecuteDoesNothing)
{
    // With git removed from the doubles the model still starts. Preflight reports exactly one
    // failure: the model's git status message, or the fallback text when there is none.
    doubles.removeGit();
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.start()));
    QFuture<CleanupPreflightReport> report = model.preflight(Worktree{});
    ASSERT_TRUE(await(report));
    EXPECT_FALSE(report.result().passed);
    ASSERT_EQ(report.result().failures.size(), 1);
    EXPECT_EQ(report.result().failures[0], model.gitStatusMessage().value_or(QStringLiteral("Git is unavailable.")));

    // Under the same conditions an empty plan yields no receipt and leaves neither an active
    // cleanup nor a last receipt behind.
    QFuture<std::optional<CleanupReceipt>> run = model.execute(CleanupPlan{});
    ASSERT_TRUE(await(run));
    EXPECT_FALSE(run.result());
    EXPECT_FALSE(model.activeCleanup());
    EXPECT_FALSE(model.lastReceipt());
}

TEST_F(CleanupCommands, ARunReportsItsStagesOnTheGuiThreadAndAQuitWaitsForIt)
{
    const QString feature = fixture.addWorktree(QStringLiteral("feature"));
    // Committed and pushed, so the worktree's work also exists on the remote before the run
    // removes the worktree.
    fixture.commit(feature);
    fixture.push(feature);
    // Files changed moments ago would stop the run as work in progress: the clock stands an hour
    // after the fixture's real file times.
    doubles.clock->set(QDateTime::currentDateTimeUtc().addSecs(3600));
    AppModel& model = startedModel();
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    const Worktree* worktree = row(model, feature);
    ASSERT_TRUE(worktree);

    QList<std::optional<CleanupProgress>> stages;
    bool offGuiThread = false;
    // Records each stage the view is told about, and whether any notification arrived on a thread
    // other than the model's.
    QObject::connect(&model, &AppModel::activeCleanupChanged, [&] {
        offGuiThread = offGuiThread || QThread::currentThread() != model.thread();
        stages.append(model.activeCleanup());
    });
    QSignalSpy quits(&model, &AppModel::readyToQuit);

    QFuture<std::optional<CleanupReceipt>> run = model.execute(model.makePlan(*worktree));
    // execute sets the preparing stage before it returns, so the view sees the run at once.
    ASSERT_TRUE(model.activeCleanup());
    EXPECT_EQ(model.activeCleanup()->stage, CleanupStage::preparing);
    // A quit requested mid-run is only marked pending; readyToQuit must wait until the run ends.
    model.requestQuit();
    EXPECT_TRUE(model.isQuitPending());
    EXPECT_EQ(quits.size(), 0);

    ASSERT_TRUE(await(run, 60000));
    ASSERT_TRUE(run.result());
    const CleanupReceipt receipt = *run.result();
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or(QString()).toStdString();
    EXPECT_FALSE(offGuiThread);
    // At least the preparing stage, one later stage and the final clearing to no active cleanup.
    ASSERT_GE(stages.size(), 3);
    EXPECT_EQ(stages.first()->stage, CleanupStage::preparing);
    EXPECT_FALSE(stages.last());
    EXPECT_FALSE(model.activeCleanup());
    // The pending quit is released exactly once, after the run has finished.
    EXPECT_EQ(quits.size(), 1);
    ASSERT_TRUE(model.lastReceipt());
    EXPECT_EQ(model.lastReceipt()->id, receipt.id);
    ASSERT_FALSE(model.receipts().isEmpty());
    EXPECT_EQ(model.receipts().first().id, receipt.id);
    // The worktree folder is gone both from disk and from the model's list.
    EXPECT_FALSE(QDir(feature).exists());
    EXPECT_FALSE(row(model, feature));
}

TEST_F(CleanupCommands, ARefusedRunStillSetsTheLastReceipt)
{
    const QString feature = fixture.addWorktree(QStringLiteral("feature"));
    AppModel& model = startedModel();
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    const Worktree* worktree = row(model, feature);
    ASSERT_TRUE(worktree);
    CleanupPlan plan = model.makePlan(*worktree);
    // A worktree that is gone by the time the run checks it stops the run before any change.
    plan.worktree.path = fixture.worktreePath(QStringLiteral("gone"));

    QFuture<std::optional<CleanupReceipt>> run = model.execute(plan);
    ASSERT_TRUE(await(run, 60000));
    ASSERT_TRUE(run.result());
    // A run that stopped still returns a receipt, and that receipt becomes the last one.
    EXPECT_NE(run.result()->outcome, CleanupOutcome::succeeded);
    ASSERT_TRUE(model.lastReceipt());
    EXPECT_EQ(model.lastReceipt()->id, run.result()->id);
    EXPECT_FALSE(model.activeCleanup());
    // Nothing was changed: the real worktree is still on disk.
    EXPECT_TRUE(QDir(feature).exists());
}

TEST_F(CleanupCommands, RestoreOutcomesReachTheView)
{
    AppModel& model = startedModel();
    // The stored copy the entry points at exists in the sandbox, but the entry is never added to
    // the vault's index.
    const QString stored = fixture.sandbox.writeFile(fixture.sandbox.path(), QStringLiteral("vault/env"), ".env contents\n");
    RecoveryVaultEntry entry;
    entry.id = QUuid::createUuid();
    entry.relativePath = QStringLiteral(".env");
    entry.storedPath = stored;
    QSignalSpy finished(&model, &AppModel::vaultRestoreFinished);

    // Not an entry of the vault's index, and a target that exists already: both fail with a reason.
    const QString existing = fixture.sandbox.writeFile(fixture.sandbox.path(), QStringLiteral("taken"), "mine\n");
    QFuture<Result<void>> refused = model.restoreVaultEntry(entry, existing);
    ASSERT_TRUE(await(refused));
    EXPECT_FALSE(refused.result());
    // vaultRestoreFinished fires once for the failure. It carries the entry id without braces and
    // a non-empty reason the view can show.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toString(), entry.id.toString(QUuid::WithoutBraces));
    EXPECT_FALSE(finished[0][1].toString().isEmpty());
    // The existing file keeps its contents, so the refused restore overwrote nothing.
    QFile taken(existing);
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("mine\n"));
}

TEST_F(CleanupCommands, AFailedTrashMoveStaysListedWithItsError)
{
    // The model is not started; the candidates are set directly on the developer-files area.
    AppModel& model = makeModel();
    CleanupCandidate kept;
    kept.path = fixture.sandbox.path() + QStringLiteral("/app/node_modules");
    kept.title = QStringLiteral("node_modules");
    kept.providerID = QStringLiteral("node");
    CleanupCandidate missing = kept;
    // A copy of kept whose path does not exist, so moving it to the trash fails.
    missing.path = fixture.sandbox.path() + QStringLiteral("/gone/node_modules");
    missing.title = QStringLiteral("gone node_modules");
    model.developerFilesArea().setDeveloperCandidates({kept, missing});
    LogCapture log(QStringLiteral("com.tallowmere.app.cleanup"));
    // Marks the doubles' event log so that only events after this point are checked.
    doubles.log->append(QStringLiteral("before"));

    ASSERT_TRUE(await(model.removeCandidates(QList<CleanupCandidate>{missing})));
    // A failed removal leaves both candidates listed.
    ASSERT_EQ(model.developerCandidates().size(), 2);
    ASSERT_TRUE(model.developerFilesArea().removalErrors().contains(missing.id()));
    const QString error = model.developerFilesArea().removalErrors().value(missing.id());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(model.developerFilesArea().removalErrors().contains(kept.id()));
    // Exactly one critical message. It names the candidate's title and carries the same error text
    // the view shows.
    EXPECT_EQ(log.messages(QtCriticalMsg), QStringList{QStringLiteral("Removing gone node_modules failed: ") + error});
    const QStringList events = doubles.log->events();
    // A storage reading follows the removal attempt even though the removal failed.
    EXPECT_TRUE(events.mid(events.indexOf(QStringLiteral("before"))).contains(QStringLiteral("storage")));
    const QModelIndex second = model.developerFilesArea().list()->index(1);
    // The list model exposes the error on the failed candidate's row, which is the second.
    EXPECT_EQ(second.data(CleanupCandidateListModel::RemovalErrorRole).toString(), error);
}
