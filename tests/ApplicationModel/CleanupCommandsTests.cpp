/*
 * Tests the text of cleanup notifications and the AppModel commands that remove worktrees, restore
 * or delete Recovery Vault entries and move developer files, run against a real git repository
 * from GitWorktreeFixture. The CleanupCommands fixture first records the fixture's sandbox in the
 * watched-folder store in the doubles' data directory. startedModel then awaits start(), and row
 * finds a listed worktree by its cleaned path. The tests follow each command through its signals,
 * its receipts, the notifications that reach the desktop double and the files left on disk.
 */
#include "ApplicationModel/ModelTesting.h"

#include "ApplicationModel/Areas/CleanupModel.h"
#include "ApplicationModel/Areas/CleanupNotification.h"
#include "ApplicationModel/Areas/DeveloperFilesModel.h"
#include "Persistence/WatchedFolderStore.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Support/FakeGitHubCLI.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/LogCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <algorithm>

// Failed, partial and cancelled runs all share the "stopped" title and the cleanupFailed kind.
// Their body is the error summary, or "Nothing was deleted." when there is none.
TEST(CleanupNotificationText, TellsHowTheRunEnded)
{
    CleanupReceipt receipt;
    receipt.id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    receipt.repositoryName = QStringLiteral("app");
    // The identifier is "cleanup." followed by the receipt's id in upper case without braces, the
    // same construction that appears in the command tests below.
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
        // No user info and no delay: the notification is shown at once and carries nothing back.
        EXPECT_TRUE(payload.userInfo.isEmpty());
        EXPECT_FALSE(payload.delay);
    }

    receipt.outcome = CleanupOutcome::succeeded;
    // Even a negative reclaimed size gives a success body. Only its fixed start and its
    // repository-name ending are checked, and the number's format is left to ByteFormatting.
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
    // Runs before each test body, so any model made afterwards finds the sandbox in the
    // watched-folder store.
    void SetUp() override
    {
        WatchedFolderStore store(JsonFileStoreOptions{doubles.dataDirectory(), doubles.clock});
        ASSERT_TRUE(store.add(fixture.sandbox.path()));
    }

    // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function and this
    // one returns the model.
    AppModel& startedModel()
    {
        AppModel& model = makeModel();
        EXPECT_TRUE(await(model.start()));
        EXPECT_TRUE(model.services().coordinator);
        return model;
    }

    // Compares against the cleaned path, because a worktree's id is its path in that form. Returns
    // null when no row matches.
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
    doubles.removeGit();
    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.start()));
    // Without git, even an empty worktree gives exactly one failure: the model's git status
    // message, or the fallback text when there is none.
    QFuture<CleanupPreflightReport> report = model.preflight(Worktree{});
    ASSERT_TRUE(await(report));
    EXPECT_FALSE(report.result().passed);
    ASSERT_EQ(report.result().failures.size(), 1);
    EXPECT_EQ(report.result().failures[0], model.gitStatusMessage().value_or(QStringLiteral("Git is unavailable.")));

    QFuture<std::optional<CleanupReceipt>> run = model.execute(CleanupPlan{});
    ASSERT_TRUE(await(run));
    // Execute gives no receipt and never becomes active, so nothing is recorded.
    EXPECT_FALSE(run.result());
    EXPECT_FALSE(model.activeCleanup());
    EXPECT_FALSE(model.lastReceipt());
}

TEST_F(CleanupCommands, ADraftPullRequestIsPlannedOnlyWhenAskedForAndGhIsSignedIn)
{
    const QString feature = fixture.addWorktree(QStringLiteral("feature"));
    FakeGitHubCLI gh;
    // The version answer makes gh count as installed. Each case then chooses a signed-in answer
    // (exit 0) or a signed-out one (exit 1).
    gh.answer(QStringLiteral("version"), {FakeGitHubCLI::versionOutput(), {}, 0});
    doubles.useGitHubCLI(gh.executablePath());
    struct Case {
        const char* name;
        bool setting;
        bool signedIn;
        bool planned;
    };
    const QList<Case> cases = {
        {"asked for, signed in", true, true, true},
        {"asked for, signed out", true, false, false},
        {"not asked for, signed in", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gh.answer(QStringLiteral("auth-status"), c.signedIn ? FakeGitHubCLI::Answer{{}, FakeGitHubCLI::signedInStatus(QStringLiteral("github.com")), 0}
                                                             : FakeGitHubCLI::Answer{{}, FakeGitHubCLI::signedOutStatus(), 1});
        doubles.settings->setCreateDraftPullRequests(c.setting);
        AppModel& model = startedModel();
        ASSERT_TRUE(await(model.refreshWorktrees(false)));
        const Worktree* worktree = row(model, feature);
        ASSERT_TRUE(worktree);
        // Signed in, the authenticated host list is non-empty. Signed out, it is empty.
        EXPECT_EQ(model.githubStatus().authenticatedHosts.isEmpty(), !c.signedIn);
        EXPECT_EQ(model.makePlan(*worktree).createPullRequest, c.planned);
    }
}

TEST_F(CleanupCommands, ARetentionBeyondAnIntIsTheLongestNotItsLowBits)
{
    AppModel& model = makeModel();
    // 2^32 + 90 has low bits equal to 90, so a truncation would plan 90. The plan must clamp to
    // INT_MAX instead, and -2^32 + 90 to INT_MIN.
    const QList<std::pair<qint64, int>> cases = {
        {90, 90},
        {(qint64{1} << 32) + 90, std::numeric_limits<int>::max()},
        {-(qint64{1} << 32) + 90, std::numeric_limits<int>::min()},
    };
    for (const auto& [setting, planned] : cases) {
        doubles.settings->setRecoveryVaultRetentionDays(setting);
        EXPECT_EQ(model.makePlan(Worktree{}).retentionDays, planned) << setting;
    }
}

TEST_F(CleanupCommands, AQuitWithNoRunningCleanupIsAtOnce)
{
    AppModel& model = makeModel();
    QSignalSpy quits(&model, &AppModel::readyToQuit);
    QSignalSpy pending(&model, &AppModel::isQuitPendingChanged);
    // With nothing running, readyToQuit is emitted inside requestQuit itself, and the pending flag
    // never changes.
    model.requestQuit();
    EXPECT_EQ(quits.size(), 1);
    EXPECT_FALSE(model.isQuitPending());
    EXPECT_EQ(pending.size(), 0);
}

TEST_F(CleanupCommands, ARunReportsItsStagesOnTheGuiThreadAndAQuitWaitsForIt)
{
    const QString feature = fixture.addWorktree(QStringLiteral("feature"));
    fixture.commit(feature);
    // The commit is pushed to the bare remote, so the worktree's work exists elsewhere and the run
    // can remove it.
    fixture.push(feature);
    // Files changed moments ago would stop the run as work in progress: the clock stands an hour
    // after the fixture's real file times.
    doubles.clock->set(QDateTime::currentDateTimeUtc().addSecs(3600));
    AppModel& model = startedModel();
    ASSERT_TRUE(await(model.refreshWorktrees(false)));
    const Worktree* worktree = row(model, feature);
    ASSERT_TRUE(worktree);
    // Listed without sizes: the plan carries none, so the run measures the folder before removing it.
    EXPECT_EQ(worktree->sizeBytes, 0);

    QList<std::optional<CleanupProgress>> stages;
    bool offGuiThread = false;
    // Records every stage in order, and flags any emission made from a thread other than the
    // model's.
    QObject::connect(&model, &AppModel::activeCleanupChanged, [&] {
        offGuiThread = offGuiThread || QThread::currentThread() != model.thread();
        stages.append(model.activeCleanup());
    });
    QSignalSpy quits(&model, &AppModel::readyToQuit);
    // What has reached the desktop and the receipt file by the time the program may end.
    std::optional<std::size_t> shownAtQuit;
    std::optional<std::size_t> storedAtQuit;
    // Captures, at the moment the program may end, how many notifications were shown and how many
    // receipts were stored.
    QObject::connect(&model, &AppModel::readyToQuit, [&] {
        shownAtQuit = doubles.notifications->inner.shownRequests().size();
        storedAtQuit = model.services().receiptStore->all().size();
    });
    doubles.settings->setNotificationsEnabled(true);

    QFuture<std::optional<CleanupReceipt>> run = model.execute(model.makePlan(*worktree));
    // Execute sets the first stage before it returns, so the view sees "preparing" at once.
    ASSERT_TRUE(model.activeCleanup());
    EXPECT_EQ(model.activeCleanup()->stage, CleanupStage::preparing);
    // A quit during a run only becomes pending. readyToQuit waits for the run to settle.
    model.requestQuit();
    EXPECT_TRUE(model.isQuitPending());
    EXPECT_EQ(quits.size(), 0);

    // The await allows up to 60 s, because the run does real git and file work.
    ASSERT_TRUE(await(run, 60000));
    ASSERT_TRUE(run.result());
    const CleanupReceipt receipt = *run.result();
    // On failure, the receipt's error summary is printed with the outcome.
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or(QString()).toStdString();
    EXPECT_FALSE(offGuiThread);
    // Preparing comes first and an empty value last, which shows the progress was cleared once the
    // run ended.
    ASSERT_GE(stages.size(), 3);
    EXPECT_EQ(stages.first()->stage, CleanupStage::preparing);
    EXPECT_FALSE(stages.last());
    EXPECT_FALSE(model.activeCleanup());
    EXPECT_EQ(quits.size(), 1);
    // The program ends only after the run's receipt is stored and its notification is out.
    EXPECT_EQ(shownAtQuit, std::optional<std::size_t>(1));
    EXPECT_EQ(storedAtQuit, std::optional<std::size_t>(1));
    ASSERT_TRUE(model.lastReceipt());
    EXPECT_EQ(model.lastReceipt()->id, receipt.id);
    ASSERT_FALSE(model.receipts().isEmpty());
    EXPECT_EQ(model.receipts().first().id, receipt.id);
    // The worktree's folder is gone from disk, and its row is gone from the model's list.
    EXPECT_FALSE(QDir(feature).exists());
    EXPECT_FALSE(row(model, feature));

    // The run's own notification, delivered before the command finished.
    const auto shown = doubles.notifications->inner.shownRequests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, NotificationKind::cleanupCompleted);
    EXPECT_EQ(shown[0].title, QStringLiteral("Cleanup complete"));
    EXPECT_GT(receipt.reclaimedBytes, 0);
    // The body formats the receipt's reclaimed bytes with ByteFormatting, and the receipt must
    // report more than zero.
    EXPECT_EQ(shown[0].body, QStringLiteral("Reclaimed about %1 from project.").arg(ByteFormatting::string(receipt.reclaimedBytes)));
    EXPECT_EQ(shown[0].identifier, QStringLiteral("cleanup.") + receipt.id.toString(QUuid::WithoutBraces).toUpper());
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

    // Notifications off: the run is recorded and nothing is shown.
    QFuture<std::optional<CleanupReceipt>> quiet = model.execute(plan);
    ASSERT_TRUE(await(quiet, 60000));
    ASSERT_TRUE(quiet.result());
    // The refused run still returns a receipt, recorded as lastReceipt, and the worktree's folder
    // stays in place.
    EXPECT_NE(quiet.result()->outcome, CleanupOutcome::succeeded);
    ASSERT_TRUE(model.lastReceipt());
    EXPECT_EQ(model.lastReceipt()->id, quiet.result()->id);
    EXPECT_FALSE(model.activeCleanup());
    EXPECT_TRUE(QDir(feature).exists());
    EXPECT_TRUE(doubles.notifications->inner.shownRequests().empty());

    // The same plan again, now with notifications on, so a refused run must show exactly one
    // cleanupFailed notification.
    doubles.settings->setNotificationsEnabled(true);
    QFuture<std::optional<CleanupReceipt>> told = model.execute(plan);
    ASSERT_TRUE(await(told, 60000));
    ASSERT_TRUE(told.result());
    const CleanupReceipt receipt = *told.result();
    EXPECT_EQ(model.lastReceipt()->id, receipt.id);
    const auto shown = doubles.notifications->inner.shownRequests();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, NotificationKind::cleanupFailed);
    EXPECT_EQ(shown[0].title, QStringLiteral("Cleanup stopped, work is safe"));
    // The body falls back to "Nothing was deleted." as in CleanupNotificationText.
    EXPECT_EQ(shown[0].body, receipt.errorSummary.text().value_or(QStringLiteral("Nothing was deleted.")));
    EXPECT_EQ(shown[0].identifier, QStringLiteral("cleanup.") + receipt.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(QDir(feature).exists());
}

TEST_F(CleanupCommands, RestoreOutcomesReachTheViewOnlyOnceSettled)
{
    AppModel& model = startedModel();
    const QString worktree = fixture.sandbox.filePath(QStringLiteral("project"));
    fixture.sandbox.writeFile(worktree, QStringLiteral(".env"), "TOKEN=1\n");
    fixture.sandbox.writeFile(worktree, QStringLiteral("config/local.json"), "{}\n");
    // Two files are archived from the project folder, so the vault holds real stored copies to
    // restore.
    const auto archived = model.services().vault->archive(
        {IgnoredEntry{QStringLiteral(".env"), QStringLiteral(".env"), false, 8},
         IgnoredEntry{QStringLiteral("config/local.json"), QStringLiteral("config/local.json"), false, 3}},
        worktree, QStringLiteral("project"), QUuid::createUuid(), 30);
    ASSERT_TRUE(archived) << archived.error().description().toStdString();
    ASSERT_EQ(archived->size(), 2u);
    const RecoveryVaultEntry env = (*archived)[0];
    const RecoveryVaultEntry lost = (*archived)[1];
    // Deleting the second entry's stored copy makes the "stored copy missing" case.
    ASSERT_TRUE(QFile::remove(lost.storedPath));
    // A file already at the target path makes the "target exists" case, whose content must survive
    // as "mine".
    const QString taken = fixture.sandbox.writeFile(fixture.sandbox.path(), QStringLiteral("restored/taken"), "mine\n");

    struct Case {
        const char* name;
        RecoveryVaultEntry entry;
        QString to;
        QString error; // empty: the restore succeeds
        QByteArray contentsAfter;
    };
    // Each failure names the file and says why; none speaks of storing.
    const QList<Case> cases = {
        {"restored", env, fixture.sandbox.filePath(QStringLiteral("restored/.env")), QString(), "TOKEN=1\n"},
        {"target exists", env, taken, QStringLiteral(".env could not be restored. taken already exists."), "mine\n"},
        {"stored copy missing", lost, fixture.sandbox.filePath(QStringLiteral("restored/local.json")),
         QStringLiteral("config/local.json could not be restored. The stored copy is missing."), QByteArray()},
        {"no place chosen", env, QString(), QStringLiteral(".env could not be restored. No place to restore it to was chosen."),
         QByteArray()},
        {"relative place", env, QStringLiteral("restored/.env"),
         QStringLiteral(".env could not be restored. No place to restore it to was chosen."), QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the view would find on disk when the outcome reaches it.
        std::optional<QByteArray> onDiskAtSignal;
        QList<QStringList> outcomes;
        const auto connection = QObject::connect(&model, &AppModel::vaultRestoreFinished,
                                                 [&](const QString& id, const QString& error, const QString& restored) {
            outcomes.append({id, error, restored});
            QFile target(c.to);
            // Reading inside the handler proves a successful restore has written the file before
            // the signal fires.
            onDiskAtSignal = target.open(QIODevice::ReadOnly) ? target.readAll() : QByteArray();
        });
        QFuture<Result<RestoredCopy>> restore = model.restoreVaultEntry(c.entry, c.to);
        ASSERT_TRUE(await(restore));
        // Disconnecting after each case stops the next case from also running this handler.
        QObject::disconnect(connection);

        EXPECT_EQ(bool(restore.result()), c.error.isEmpty());
        ASSERT_EQ(outcomes.size(), 1);
        // The id is reported without braces, in QUuid's default lower case.
        EXPECT_EQ(outcomes[0][0], c.entry.id.toString(QUuid::WithoutBraces));
        EXPECT_EQ(outcomes[0][1], c.error);
        EXPECT_EQ(outcomes[0][1].isEmpty(), c.error.isEmpty());
        // Only a success carries the "copied to" text. Every failure leaves it empty.
        EXPECT_EQ(outcomes[0][2], c.error.isEmpty() ? ".env was copied to " + c.to + "." : QString());
        EXPECT_EQ(onDiskAtSignal, c.contentsAfter);
    }
    // A restore copies: the entries stay in the vault.
    EXPECT_EQ(model.services().vault->entries().size(), 2u);
}

TEST_F(CleanupCommands, VaultCommandsOfTheViewsNameTheEntryByIdentifier)
{
    AppModel& model = makeModel();
    const QString worktree = fixture.sandbox.filePath(QStringLiteral("project"));
    fixture.sandbox.writeFile(worktree, QStringLiteral(".env"), "TOKEN=1\n");
    fixture.sandbox.writeFile(worktree, QStringLiteral("notes.md"), "draft\n");
    const auto archived = model.services().vault->archive(
        {IgnoredEntry{QStringLiteral(".env"), QStringLiteral(".env"), false, 8},
         IgnoredEntry{QStringLiteral("notes.md"), QStringLiteral("notes.md"), false, 6}},
        worktree, QStringLiteral("project"), QUuid::createUuid(), 30);
    ASSERT_TRUE(archived) << archived.error().description().toStdString();
    // The commands look identifiers up in the area's vault list, so both entries are put there
    // first.
    model.cleanupArea().setVaultEntries({(*archived)[0], (*archived)[1]});
    // One id is upper case and the other lower case, so the commands must find entries whatever
    // the case of the identifier. The handler upper-cases what it reports before comparing.
    const QString env = (*archived)[0].id.toString(QUuid::WithoutBraces).toUpper();
    const QString notes = (*archived)[1].id.toString(QUuid::WithoutBraces);
    const QString unknown = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();

    QList<QStringList> outcomes;
    QObject::connect(&model, &AppModel::vaultRestoreFinished,
                     [&](const QString& id, const QString& error) { outcomes.append({id.toUpper(), error}); });
    const QString target = fixture.sandbox.filePath(QStringLiteral("restored/.env"));
    ASSERT_TRUE(await(model.restoreVaultEntry(env, target)));
    // An entry that left the list meanwhile is reported, not dropped.
    ASSERT_TRUE(await(model.restoreVaultEntry(unknown, fixture.sandbox.filePath(QStringLiteral("restored/other")))));
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes[0], (QStringList{env, QString()}));
    EXPECT_EQ(outcomes[1],
              (QStringList{unknown, QStringLiteral("The file could not be restored. It is no longer in the Recovery Vault.")}));
    QFile restored(target);
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), "TOKEN=1\n");
    // A restore of an unknown id writes nothing at its target.
    EXPECT_FALSE(QFile::exists(fixture.sandbox.filePath(QStringLiteral("restored/other"))));

    // Removing an unknown id changes nothing. Removing a known one drops it from the list and
    // deletes its stored copy.
    ASSERT_TRUE(await(model.removeVaultEntry(unknown)));
    EXPECT_EQ(model.vaultEntries().size(), 2);
    ASSERT_TRUE(await(model.removeVaultEntry(notes)));
    ASSERT_EQ(model.vaultEntries().size(), 1);
    EXPECT_EQ(model.vaultEntries()[0].id, (*archived)[0].id);
    EXPECT_FALSE(QFile::exists((*archived)[1].storedPath));
}

TEST_F(CleanupCommands, AFailedTrashMoveStaysListedWithItsError)
{
    AppModel& model = makeModel();
    CleanupCandidate kept;
    kept.path = fixture.sandbox.path() + QStringLiteral("/app/node_modules");
    kept.title = QStringLiteral("node_modules");
    kept.providerID = QStringLiteral("node");
    // A copy of the first candidate with a path that does not exist, so only its move to the trash
    // fails.
    CleanupCandidate missing = kept;
    missing.path = fixture.sandbox.path() + QStringLiteral("/gone/node_modules");
    missing.title = QStringLiteral("gone node_modules");
    model.developerFilesArea().setDeveloperCandidates({kept, missing});
    LogCapture log(QStringLiteral("com.tallowmere.app.cleanup"));
    // A marker event, so only the events logged after it are searched below.
    doubles.log->append(QStringLiteral("before"));

    // The command completes even though the removal fails. The failure is kept per candidate, not
    // returned.
    ASSERT_TRUE(await(model.removeCandidates(QList<CleanupCandidate>{missing})));
    ASSERT_EQ(model.developerCandidates().size(), 2);
    ASSERT_TRUE(model.developerFilesArea().removalErrors().contains(missing.id()));
    const QString error = model.developerFilesArea().removalErrors().value(missing.id());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(model.developerFilesArea().removalErrors().contains(kept.id()));
    // Exactly one critical message, naming the candidate's title and the error text.
    EXPECT_EQ(log.messages(QtCriticalMsg), QStringList{QStringLiteral("Removing gone node_modules failed: ") + error});
    const QStringList events = doubles.log->events();
    // A storage event follows the removal attempt.
    EXPECT_TRUE(events.mid(events.indexOf(QStringLiteral("before"))).contains(QStringLiteral("storage")));
    // Row 1 is the missing candidate. Its error reaches the view through the removal error role.
    const QModelIndex second = model.developerFilesArea().list()->index(1);
    EXPECT_EQ(second.data(CleanupCandidateListModel::RemovalErrorRole).toString(), error);

    // Once the folder is there to be moved, a new scan lists it without the old error.
    fixture.sandbox.writeFile(fixture.sandbox.filePath(QStringLiteral("gone")), QStringLiteral("node_modules/pkg/index.js"), "x\n");
    ASSERT_TRUE(await(model.start()));
    ASSERT_TRUE(await(model.refreshDeveloperCandidates()));
    const QList<CleanupCandidate> listed = model.developerCandidates();
    // The candidate comes back under the same id, and every earlier removal error is cleared.
    ASSERT_TRUE(std::ranges::any_of(listed, [&](const CleanupCandidate& candidate) { return candidate.id() == missing.id(); }));
    EXPECT_TRUE(model.developerFilesArea().removalErrors().isEmpty());
}
