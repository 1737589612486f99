/*
 * These tests drive CleanupCoordinator through CleanupRunFixture against real git repositories, a
 * local remote and a fake GitHub service. The checks read the progress the run reports, the
 * receipt it returns and stores, and the state of the worktree, remote and vault afterwards. They
 * cover the full success path, plans that remove or change nothing, the receipt's host, and the
 * rule of one run per repository. A table then makes each stage fail in turn and checks what is
 * kept. The runner's interceptor and whenReported let a test act at a chosen git command or stage,
 * in the middle of a run.
 */
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Services/GitHub/GitHubCLIService.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Support/CleanupRunFixture.h"
#include "Support/FakeGitHubCLI.h"
#include "Support/LogCapture.h"
#include "Support/RecoveryBranch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <thread>

namespace {

using enum CleanupStage;

// The log category captured by LogCapture. A run that succeeds or stops in preflight logs nothing
// here; a failing run logs one critical "Cleanup failed: " line.
const char* const cleanupCategory = "com.tallowmere.app.cleanup";

// Wraps the error in a Failure to get the same description the run writes into its summary, so
// expected texts follow the error's own wording.
QString describe(TallowmereError error)
{
    return Failure(std::move(error)).description();
}

// Joins the stages' raw names, for example "preflight, completed", for readable assertion
// messages.
std::string text(const QList<CleanupStage>& stages)
{
    QStringList names;
    for (CleanupStage stage : stages)
        names << toRaw(stage);
    return names.join(", ").toStdString();
}

// Scans every argument list the fixture's runner recorded. It matches the first or second
// argument, so both "commit …" and the "remove" in "worktree remove …" are found.
bool ran(const CleanupRunFixture& f, const QString& subcommand)
{
    const auto lists = f.runner->argumentLists();
    return std::any_of(lists.cbegin(), lists.cend(), [&](const QStringList& arguments) {
        return arguments.value(0) == subcommand || arguments.value(1) == subcommand;
    });
}

// ---- Main paths ----

TEST(CleanupRun, PreservesCommitsPushesOpensAPullRequestArchivesAndRemoves)
{
    // writeWork leaves uncommitted work plus one ignored file to archive, so every stage of a run
    // appears.
    CleanupRunFixture f;
    f.writeWork();
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());
    ASSERT_EQ(plan.filesToArchive.size(), 1);
    LogCapture log(cleanupCategory);

    const CleanupReceipt receipt = f.execute(plan);

    // The full progress sequence, details included; the preflight entries show the remote and gh
    // being asked before anything changes.
    EXPECT_EQ(f.progress(), (QList<CleanupProgress>{
                                {preflight, std::nullopt},
                                // Named before the remote is waited on.
                                {preflight, "Asking the remote origin (" + f.remote
                                                + ") for its branches, before the work is pushed there\u2026"},
                                // The draft is to be opened: whether a merged pull request holds HEAD.
                                {preflight, QString("Asking gh for the pull requests of the branch feature\u2026")},
                                {creatingRecoveryBranch, branch},
                                {staging, QString("3 file(s)")},
                                {committing, std::nullopt},
                                // Named with where the push goes.
                                {pushing, "origin (" + f.remote + ")"},
                                {verifyingRemote, std::nullopt},
                                {creatingPullRequest, QString("main")},
                                {archivingLocalFiles, QString("1 file(s)")},
                                {removingWorktree, std::nullopt},
                                {verifyingDeletion, std::nullopt},
                                {completed, std::nullopt},
                            }))
        << text(f.stages());
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(receipt.finalStage, completed);
    EXPECT_TRUE(receipt.removalSucceeded);
    EXPECT_FALSE(receipt.errorSummary.hasText());
    EXPECT_EQ(receipt.schemaVersion, 1);
    // The receipt's date comes from the fixture's injected clock, not from the system time.
    EXPECT_EQ(receipt.date, f.clock->now());
    EXPECT_EQ(receipt.repositoryName, "repo");
    EXPECT_EQ(receipt.repositoryRoot, f.repository);
    EXPECT_EQ(receipt.worktreePath, f.worktree);
    EXPECT_EQ(receipt.originalBranch, QString("feature"));
    EXPECT_EQ(receipt.originalHeadSHA, plan.worktree.headSHA);
    EXPECT_EQ(receipt.safety, plan.worktree.safety);
    EXPECT_GT(plan.worktree.sizeBytes, 0);
    EXPECT_EQ(receipt.sizeBeforeBytes, plan.worktree.sizeBytes);
    // What the review recorded, not a fresh measurement.
    EXPECT_EQ(receipt.reclaimedBytes, plan.worktree.sizeBytes);
    EXPECT_EQ(receipt.pullRequestURL, QString("https://github.com/org/repo/pull/12"));
    EXPECT_EQ(receipt.pullRequestNumber, 12);
    // With the fixture's own remotes, no host is recorded, and none is passed to the pull request
    // below.
    EXPECT_FALSE(receipt.remoteHost.has_value());

    // The work is on the remote, at the commit the receipt names, and the ignored file in the vault.
    ASSERT_EQ(receipt.recoveryBranch, branch);
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(f.remoteBranch(branch), receipt.preservedCommitSHA);
    EXPECT_TRUE(f.workIsInCommit(*receipt.preservedCommitSHA));
    ASSERT_EQ(receipt.recoveryVaultPaths.size(), 1);
    QFile copy(receipt.recoveryVaultPaths[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "TOKEN=secret\n");
    // The vault copy lives under the fixture's application folder, outside the removed worktree.
    EXPECT_TRUE(receipt.recoveryVaultPaths[0].startsWith(f.applicationFolder.path()));

    // The worktree is gone, the repository is not.
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    // The porcelain listing has one "worktree " line per worktree, so a count of 1 means only the
    // main worktree remains.
    EXPECT_EQ(QString::fromUtf8(f.git(f.repository, {"worktree", "list", "--porcelain"})).count("worktree "), 1);
    // The main repository's HEAD still matches the remote's main branch, so the run left it alone.
    EXPECT_EQ(f.head(f.repository), f.remoteBranch("main"));

    const auto requests = f.github->pullRequestRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].base, "main");
    EXPECT_EQ(requests[0].head, branch);
    EXPECT_EQ(requests[0].title, "Preserve repo worktree feature");
    EXPECT_EQ(requests[0].folder, f.worktree);
    EXPECT_FALSE(requests[0].host.has_value());

    // Exactly one stored receipt, equal to the returned one, and the repository is no longer
    // marked active once the run has ended.
    EXPECT_EQ(f.receipts->all(), (std::vector<CleanupReceipt>{receipt}));
    EXPECT_FALSE(f.activeRepositories->isActive(f.repository));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
}

// With nothing to commit or archive, the run goes straight from preflight to removal, and no git
// command that changes history runs.
TEST(CleanupRun, PlanWithoutPreservationOnlyRemoves)
{
    CleanupRunFixture f;
    const CleanupPlan plan = f.plan();
    ASSERT_FALSE(plan.requiresPreservation());
    ASSERT_TRUE(plan.filesToArchive.isEmpty());

    const CleanupReceipt receipt = f.execute(plan);
    EXPECT_EQ(f.stages(), (QList<CleanupStage>{preflight, removingWorktree, verifyingDeletion, completed}))
        << text(f.stages());
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded);
    EXPECT_FALSE(receipt.recoveryBranch.has_value());
    EXPECT_FALSE(receipt.preservedCommitSHA.has_value());
    EXPECT_TRUE(receipt.recoveryVaultPaths.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    for (const char* subcommand : {"switch", "add", "commit", "push"})
        EXPECT_FALSE(ran(f, subcommand)) << subcommand;
}

// The plan excludes the sensitive file from any commit and lists it for the vault. The run then
// archives it and removes the worktree without creating a recovery branch.
TEST(CleanupRun, SensitiveFileInsideATrackedFolderIsArchivedBeforeTheRemoval)
{
    CleanupRunFixture f;
    // "src" is tracked and pushed; the ".env" inside it is ignored, so git reports it by its path.
    f.write("src/.env", "TOKEN=nested\n");
    const CleanupPlan plan = f.plan();
    EXPECT_EQ(plan.worktree.safety, WorktreeSafety::sensitiveIgnoredFiles);
    ASSERT_FALSE(plan.requiresPreservation());
    ASSERT_EQ(plan.filesToArchive.size(), 1);
    EXPECT_EQ(plan.filesToArchive[0].relativePath, "src/.env");
    EXPECT_EQ(plan.filesToArchive[0].classification, IgnoredEntryClass::sensitive);
    // Every file to archive is also one excluded as sensitive: the secret goes to the vault, never
    // into a commit.
    EXPECT_EQ(plan.excludedSensitiveFiles, plan.filesToArchive);

    const CleanupReceipt receipt = f.execute(plan);
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(f.stages(), (QList<CleanupStage>{preflight, archivingLocalFiles, removingWorktree, verifyingDeletion,
                                               completed}))
        << text(f.stages());
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    // The file lives on in the vault, under its path in the worktree.
    ASSERT_EQ(receipt.recoveryVaultPaths.size(), 1);
    EXPECT_TRUE(receipt.recoveryVaultPaths[0].endsWith("/src/.env")) << receipt.recoveryVaultPaths[0].toStdString();
    QFile copy(receipt.recoveryVaultPaths[0]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "TOKEN=nested\n");
    const auto entries = f.vault->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].relativePath, "src/.env");
}

// A commit that exists only locally still needs preservation, but there are no paths to commit.
// The run skips staging and committing, pushes HEAD as it is, and records that commit's SHA.
TEST(CleanupRun, UnpushedCommitsAloneAreReadPushedAndVerifiedWithoutStagingOrCommitting)
{
    CleanupRunFixture f;
    f.sandbox.commitFile(f.worktree, "done.txt", "finished work\n", "finished");
    const QString committed = f.head(f.worktree);
    CleanupPlan plan = f.plan();
    plan.createPullRequest = false;
    ASSERT_TRUE(plan.pathsToCommit().isEmpty());
    ASSERT_TRUE(plan.requiresPreservation());

    const CleanupReceipt receipt = f.execute(plan);
    EXPECT_EQ(f.stages(), (QList<CleanupStage>{preflight, creatingRecoveryBranch, pushing, verifyingRemote,
                                               removingWorktree, verifyingDeletion, completed}))
        << text(f.stages());
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(receipt.preservedCommitSHA, committed);
    EXPECT_EQ(f.remoteBranch(branch), committed);
    EXPECT_FALSE(ran(f, "commit"));
    EXPECT_TRUE(f.github->pullRequestRequests().isEmpty());
}

// ---- Endings that change nothing ----

TEST(CleanupRun, PreflightStopReturnsAnUnstoredReceiptAndLogsNothing)
{
    // A pinned worktree stops the run in preflight. Nothing is stored or logged, the work stays in
    // place, and the repository is released again.
    CleanupRunFixture f;
    f.writeWork();
    CleanupPlan plan = f.plan();
    plan.worktree.isPinned = true;
    LogCapture log(cleanupCategory);

    const CleanupReceipt receipt = f.execute(plan);
    EXPECT_EQ(f.stages(), QList<CleanupStage>{preflight});
    EXPECT_EQ(receipt.errorSummary.text(), QString("This worktree is pinned in Tallowmere."));
    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(receipt.finalStage, failed);
    EXPECT_FALSE(receipt.recoveryBranch.has_value());
    EXPECT_FALSE(receipt.removalSucceeded);
    EXPECT_TRUE(f.receipts->all().empty());
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_TRUE(f.workIsInWorktree());
    EXPECT_FALSE(f.activeRepositories->isActive(f.repository));
}

// A plan made when there was nothing to preserve must not remove work that appeared since.
struct NewWork {
    const char* name;
    std::function<CleanupPlan(CleanupRunFixture&)> arrange;
};

// Lets googletest print a case by its name instead of its raw bytes.
void PrintTo(const NewWork& value, std::ostream* out)
{
    *out << value.name;
}

// In each case the plan is taken first and the change made after, so the plan still claims there
// is nothing to preserve.
const NewWork newWork[] = {
    {"UntrackedFileWrittenAfterTheReview",
     [](CleanupRunFixture& f) {
         const CleanupPlan plan = f.plan();
         f.write("new.txt", "written after the review\n");
         return plan;
     }},
    {"SensitiveFileWrittenAfterTheReview",
     [](CleanupRunFixture& f) {
         const CleanupPlan plan = f.plan();
         f.write(".env", "TOKEN=written after the review\n");
         return plan;
     }},
    {"SensitiveFileWrittenInsideATrackedFolderAfterTheReview",
     [](CleanupRunFixture& f) {
         const CleanupPlan plan = f.plan();
         f.write("src/.env", "TOKEN=written after the review\n");
         return plan;
     }},
    {"IgnoredFilesWrittenAfterTheReview",
     [](CleanupRunFixture& f) {
         // The exclude patterns make the files written later ignored files, not untracked ones; at
         // review time the worktree is still cleanMerged.
         f.sandbox.writeFile(f.repository, ".git/info/exclude", "*.local\nscratch/\n");
         const CleanupPlan plan = f.plan();
         EXPECT_EQ(plan.worktree.safety, WorktreeSafety::cleanMerged);
         // Never listed under what disappears: they did not exist when the review was opened.
         f.write("notes.local", "written after the review\n");
         f.write("scratch/results.csv", "1,2,3\n");
         return plan;
     }},
    {"DetachedCommitNoLongerOnAnyRemote",
     [](CleanupRunFixture& f) {
         // HEAD is detached and a new commit is pushed to the remote branch "kept", so at review
         // time the commit counts as preserved remotely.
         f.git(f.worktree, {"switch", "--quiet", "--detach"});
         f.sandbox.commitFile(f.worktree, "detached.txt", "only here\n", "detached work");
         f.git(f.worktree, {"push", "--quiet", "origin", "HEAD:refs/heads/kept"});
         f.git(f.worktree, {"fetch", "--quiet", "origin"});
         const CleanupPlan plan = f.plan();
         EXPECT_TRUE(plan.worktree.tracking.headIsRemotelyPreserved);
         // Someone deletes the branch on the remote; a fetch with pruning follows.
         f.git(f.remote, {"update-ref", "-d", "refs/heads/kept"});
         f.git(f.worktree, {"fetch", "--quiet", "--prune", "origin"});
         return plan;
     }},
};

class NewWorkSinceTheReview : public ::testing::TestWithParam<NewWork> {};

// Every case must stop in preflight with unpreservedWorkText. No receipt is stored, HEAD is
// unchanged, and no command that switches, stages, commits, pushes or removes runs.
TEST_P(NewWorkSinceTheReview, StopsAPlanThatPreservesNothingBeforeAnyChange)
{
    CleanupRunFixture f;
    const CleanupPlan plan = GetParam().arrange(f);
    ASSERT_FALSE(plan.requiresPreservation());
    const QString headBefore = f.head(f.worktree);

    const CleanupReceipt receipt = f.execute(plan);
    EXPECT_EQ(receipt.errorSummary.text(), PreserveAndCleanRun::unpreservedWorkText);
    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(f.stages(), QList<CleanupStage>{preflight});
    EXPECT_TRUE(f.receipts->all().empty());
    EXPECT_TRUE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(f.head(f.worktree), headBefore);
    for (const char* subcommand : {"switch", "add", "commit", "push", "remove"})
        EXPECT_FALSE(ran(f, subcommand)) << subcommand;
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(CleanupRun, NewWorkSinceTheReview, ::testing::ValuesIn(newWork),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike the ignored files in the cases above, output written under node_modules after the review
// does not stop the run; it is removed with the worktree.
TEST(CleanupRun, RebuildableOutputWrittenAfterTheReviewGoesWithTheWorktree)
{
    CleanupRunFixture f;
    const CleanupPlan plan = f.plan();
    ASSERT_FALSE(plan.requiresPreservation());
    f.write("node_modules/pkg/index.js", "installed after the review\n");

    const CleanupReceipt receipt = f.execute(plan);
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
}

// ---- The receipt's host ----

TEST(CleanupRun, ReceiptNamesTheHostOfTheRemoteThatReceivedTheWork)
{
    CleanupRunFixture f;
    CleanupPlan plan = f.plan();
    plan.worktree.remotes = {GitRemote{"upstream", "https://first.example/x.git", "https://first.example/x.git"},
                             GitRemote{"origin", f.remote, "git@github.com:org/repo.git"}};
    ASSERT_EQ(plan.remoteName, QString("origin"));

    EXPECT_EQ(f.execute(plan).remoteHost, QString("github.com"));

    // Without a remote to push to, there is no host either.
    CleanupRunFixture g;
    CleanupPlan unpushable = g.plan();
    unpushable.worktree.remotes = plan.worktree.remotes;
    // With remoteName cleared, nothing is pushed, so the receipt has no host even though the same
    // remotes are listed.
    unpushable.remoteName.reset();
    EXPECT_FALSE(g.execute(unpushable).remoteHost.has_value());
}

// ---- One run per repository ----

TEST(CleanupRun, SecondRunOfTheRepositoryIsRefusedEvenByARebuiltCoordinator)
{
    // A second worktree, other, lets the second run target a different worktree of the same
    // repository. The refusal is therefore per repository, not per worktree.
    CleanupRunFixture f;
    const QString other = f.sandbox.filePath("worktrees/other");
    f.git(f.repository, {"worktree", "add", "--quiet", "-b", "other", other});
    const CleanupPlan first = f.plan();

    // The first run stops just before git removes its worktree, until the test lets it go on.
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false;
    bool released = false;
    // Holds the first run at its "worktree remove" command (argument 1 is "remove"). It signals
    // reached, then waits until the test sets released. Returning nullopt lets the real command
    // run afterwards.
    f.runner->setInterceptor([&](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
        if (invocation.arguments.value(1) == "remove") {
            std::unique_lock lock(mutex);
            reached = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        }
        return std::nullopt;
    });
    CleanupReceipt firstReceipt;
    // The first run executes on its own thread; the main thread waits until that run is parked at
    // the removal.
    std::thread running([&] { firstReceipt = f.execute(first); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return reached; });
    }

    // The application checked its integrations again and built a new coordinator meanwhile.
    const CleanupCoordinator rebuilt(GitCommandRunner(f.runner, GitSandbox::gitPath()), f.github, f.vault, f.receipts,
                                     f.inspector, f.activeRepositories, f.clock);
    CleanupPlan second = first;
    const auto listed = f.inspector->listWorktrees(f.repository);
    ASSERT_TRUE(listed.has_value());
    // A plan for the other worktree, made from a fresh inspection of it.
    for (const GitWorktreeEntry& entry : *listed)
        if (entry.path == other)
            second.worktree = f.inspector->inspect(entry, f.repository, {});
    QList<CleanupProgress> reports;
    const CleanupReceipt refused = rebuilt.execute(second, [&](const CleanupProgress& p) { reports.append(p); });

    EXPECT_EQ(refused.outcome, CleanupOutcome::failed);
    EXPECT_EQ(refused.finalStage, failed);
    EXPECT_EQ(refused.errorSummary.text(), QString("Another cleanup is already running for this repository."));
    EXPECT_EQ(refused.worktreePath, other);
    // The refusal comes before any progress is reported, yet the receipt still names the worktree
    // it was asked to clean.
    EXPECT_TRUE(reports.isEmpty());

    {
        // released is set under the mutex before the notify, so the first run's wait predicate
        // sees it.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    running.join();
    EXPECT_EQ(firstReceipt.outcome, CleanupOutcome::succeeded);
    // Only the first run's receipt is stored; the refused run stores none.
    EXPECT_EQ(f.receipts->all(), (std::vector<CleanupReceipt>{firstReceipt}));

    // Once the first run has ended, the repository is free again.
    f.runner->setInterceptor({});
    const CleanupReceipt accepted = rebuilt.execute(second, {});
    EXPECT_EQ(accepted.outcome, CleanupOutcome::succeeded) << accepted.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(other));
}

// ---- Every step failing in turn ----

const QList<CleanupStage> wholeRun{preflight, creatingRecoveryBranch, staging, committing, pushing, verifyingRemote,
                                   creatingPullRequest, archivingLocalFiles, removingWorktree, verifyingDeletion};

// One row of the failure table: how to make one stage fail, and what the receipt and summary must
// show afterwards.
struct FailingStep {
    const char* name;
    // Makes the step fail: acts on the repository, the plan or the fixture.
    std::function<void(CleanupRunFixture&, CleanupPlan&)> arrange;
    // The stage reported last before `failed`.
    CleanupStage stage;
    // The receipt names the recovery branch, which holds the run's commit (the worktree itself is
    // back on its own branch).
    bool branchKept;
    // A preserved commit was read before the failure.
    bool preserved;
    // The receipt lists one vault path, because archiving had finished before the failure.
    bool archived;
    // The receipt's error summary, or a text it contains.
    std::function<QString(const CleanupRunFixture&)> summary;
    // When false, the summary only has to contain the expected text, for messages whose rest comes
    // from git.
    bool exactSummary = true;
    // The vault's per-file limit: 8 * 1024 * 1024 = 8388608 bytes by default. The
    // VaultRefusesALargeFile row sets it to 4, which is smaller than the archived .env file.
    qint64 vaultMaximumFileBytes = 8 * 1024 * 1024;
};

void PrintTo(const FailingStep& value, std::ostream* out)
{
    *out << value.name;
}

// Replaces the fixture's progress callback. The action runs each time the given stage is reported,
// so a test can change the repository in the middle of a run. Only one such action is active per
// fixture.
void whenReported(CleanupRunFixture& f, CleanupStage stage, std::function<void()> action)
{
    f.onProgress = [stage, action](const CleanupProgress& progress) {
        if (progress.stage == stage)
            action();
    };
}

const FailingStep failingSteps[] = {
    {"WorktreeChangedAfterThePreflight",
     [](CleanupRunFixture& f, CleanupPlan&) {
         // The new file appears as the recovery branch is about to be made, so the run notices the
         // changed worktree at that stage.
         whenReported(f, creatingRecoveryBranch, [&f] { f.write("late.txt", "written during the run\n"); });
     },
     creatingRecoveryBranch, false, false, false,
     [](const CleanupRunFixture& f) { return describe(TallowmereError::worktreeChangedAfterReview(f.worktree)); }},
    {"RecoveryBranchCannotBeCreated",
     [](CleanupRunFixture& f, CleanupPlan&) { f.git(f.repository, {"branch", "tallowmere/recovery/repo"}); },
     creatingRecoveryBranch, false, false, false,
     [](const CleanupRunFixture&) { return QString("git switch --create " + branch); }, false},
    // Stopped before the commit: the worktree goes back to its branch and the empty recovery
    // branch is deleted, so the receipt names none.
    {"ReviewedFileVanished",
     [](CleanupRunFixture&, CleanupPlan& plan) { plan.untrackedPathsToCommit.append("gone.txt"); },
     staging, false, false, false, [](const CleanupRunFixture&) { return QString("gone.txt"); }, false},
    {"CommitHookRefuses",
     [](CleanupRunFixture& f, CleanupPlan&) {
         // The hook refuses before any commit exists, so nothing is preserved and the worktree is
         // reported as left as it was.
         f.sandbox.installHook(f.repository + "/.git", "pre-commit", "#!/bin/sh\necho 'hook says no' >&2\nexit 1\n");
     },
     committing, false, false, false,
     [](const CleanupRunFixture&) {
         return describe(TallowmereError::commitHookFailed("hook says no")) + ". " + PreserveAndCleanRun::leftAsItWasText;
     }},
    {"RemoteRejectsThePush",
     [](CleanupRunFixture& f, CleanupPlan&) {
         // The pre-receive hook refuses after the local commit is made, so the row keeps the
         // branch and the preserved SHA.
         f.sandbox.installHook(f.remote, "pre-receive", "#!/bin/sh\necho 'remote says no' >&2\nexit 1\n");
     },
     pushing, true, true, false, [](const CleanupRunFixture&) { return QString("remote says no"); }, false},
    {"PushedBranchGoneBeforeItIsVerified",
     [](CleanupRunFixture& f, CleanupPlan&) {
         // post-receive deletes every ref just pushed. The push succeeds, but the branch is gone
         // when the run checks the remote.
         f.sandbox.installHook(f.remote, "post-receive", "#!/bin/sh\nwhile read old new ref; do git update-ref -d \"$ref\"; done\n");
     },
     verifyingRemote, true, true, false,
     [](const CleanupRunFixture&) {
         return describe(TallowmereError::remoteVerificationFailed(branch)) + " " + PreserveAndCleanRun::leftAsItWasText;
     }},
    {"DraftPullRequestFails",
     [](CleanupRunFixture& f, CleanupPlan&) {
         // The fake GitHub service answers the draft request with a failure.
         f.github->setPullRequestResult(std::unexpected(Failure(TallowmereError::pullRequestCreationFailed("gh says no"))));
     },
     creatingPullRequest, true, true, false,
     [](const CleanupRunFixture&) {
         return describe(TallowmereError::pullRequestCreationFailed("gh says no")) + ". " + PreserveAndCleanRun::leftAsItWasText;
     }},
    {"VaultRefusesALargeFile", [](CleanupRunFixture&, CleanupPlan&) {}, archivingLocalFiles, true, true, false,
     [](const CleanupRunFixture&) { return QString(".env is "); }, false, 4},
    {"ReviewedFileChangedAgainAfterTheCommit",
     [](CleanupRunFixture& f, CleanupPlan&) {
         // Appending to src/app.txt after the commit makes a reviewed file uncommitted again. The
         // check before removal catches it, and the summary names it as changed during the run.
         f.sandbox.installHook(f.repository + "/.git", "post-commit", "#!/bin/sh\nprintf 'again\\n' >> src/app.txt\n");
     },
     removingWorktree, true, true, true,
     [](const CleanupRunFixture& f) {
         // The hook's edit is no work of the user's, but the worktree is no longer as it was.
         return describe(TallowmereError::worktreeActive(f.worktree, "1 reviewed file(s) are still uncommitted: src/app.txt."))
                + " The worktree is back on its branch feature with its index as it was. These files changed while the "
                  "cleanup ran, by a hook of the repository or another program: src/app.txt.";
     }},
    {"WorktreeLockedDuringTheRun",
     [](CleanupRunFixture& f, CleanupPlan&) {
         // Locking the worktree while archiving runs makes the later removal refuse, with the
         // lock's reason in the summary.
         whenReported(f, archivingLocalFiles, [&f] {
             f.git(f.repository, {"worktree", "lock", "--reason", "agent at work", f.worktree});
         });
     },
     removingWorktree, true, true, true,
     [](const CleanupRunFixture& f) {
         return describe(TallowmereError::worktreeLocked(f.worktree, QString("agent at work"))) + ". "
                + PreserveAndCleanRun::leftAsItWasText;
     }},
    {"GitRefusesAFileThatAppearedDuringTheRun",
     [](CleanupRunFixture& f, CleanupPlan&) {
         // A new untracked file is written during archiving, so git's own worktree removal
         // refuses, naming the file as untracked.
         whenReported(f, archivingLocalFiles, [&f] { f.write("appeared.txt", "not reviewed\n"); });
     },
     removingWorktree, true, true, true, [](const CleanupRunFixture&) { return QString("untracked"); }, false},
    // Git would remove an ignored file without a word: the run stops on it instead.
    {"SensitiveFileWrittenWhileItPushes",
     [](CleanupRunFixture& f, CleanupPlan&) {
         // An ignored secret is written during the push. The run's own check before removal must
         // stop on it, because git would remove it silently.
         whenReported(f, pushing, [&f] { f.write("src/.env", "TOKEN=written during the push\n"); });
     },
     removingWorktree, true, true, true,
     [](const CleanupRunFixture& f) {
         return describe(TallowmereError::worktreeActive(f.worktree, "Ignored files appeared while the cleanup ran: src/.env."))
                + " The worktree is back on its branch feature with its index as it was. These files changed while the "
                  "cleanup ran, by a hook of the repository or another program: src/.env.";
     }},
    {"FolderStillThereAfterGitReportedTheRemoval",
     [](CleanupRunFixture& f, CleanupPlan&) {
         // Reports success for "worktree remove" without running it, so the folder remains and
         // verifyingDeletion fails.
         f.runner->setInterceptor([](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
             if (invocation.arguments.value(0) == "worktree" && invocation.arguments.value(1) == "remove")
                 return CommandResult{};
             return std::nullopt;
         });
     },
     verifyingDeletion, true, true, true,
     [](const CleanupRunFixture& f) {
         return describe(TallowmereError::worktreeRemovalFailed(f.worktree, "The directory is still present.")) + " "
                + PreserveAndCleanRun::leftAsItWasText;
     }},
};

class EveryFailingStep : public ::testing::TestWithParam<FailingStep> {};

TEST_P(EveryFailingStep, StopsThereKeepsTheWorktreeAndStoresWhatItGot)
{
    const FailingStep& step = GetParam();
    // Each row may set its own vault limit; the fixture is built with that limit.
    CleanupRunFixture f(step.vaultMaximumFileBytes);
    f.writeWork();
    CleanupPlan plan = f.plan();
    const QString headBefore = f.head(f.worktree);
    step.arrange(f, plan);
    LogCapture log(cleanupCategory);

    const CleanupReceipt receipt = f.execute(plan);

    const QString summary = receipt.errorSummary.text().value_or(QString());
    if (step.exactSummary)
        EXPECT_EQ(summary, step.summary(f));
    else
        EXPECT_TRUE(summary.contains(step.summary(f))) << summary.toStdString();

    // The expected stages run up to and including the failing one, then failed. For pushing (index
    // 4), that is preflight through pushing, five stages, then failed.
    QList<CleanupStage> expected = wholeRun.mid(0, wholeRun.indexOf(step.stage) + 1);
    expected.append(failed);
    EXPECT_EQ(f.stages(), expected) << text(f.stages());
    // The last progress report is failed, carrying the summary as its detail.
    EXPECT_EQ(f.progress().constLast(), (CleanupProgress{failed, summary}));

    EXPECT_EQ(receipt.finalStage, failed);
    // The outcome is partiallyCompleted exactly when a commit was preserved before the failure,
    // and failed otherwise.
    EXPECT_EQ(receipt.outcome, step.preserved ? CleanupOutcome::partiallyCompleted : CleanupOutcome::failed);
    EXPECT_FALSE(receipt.removalSucceeded);
    // Nothing was removed, so nothing is reclaimed.
    EXPECT_EQ(receipt.reclaimedBytes, 0);
    EXPECT_EQ(receipt.recoveryBranch, step.branchKept ? std::optional<QString>(branch) : std::nullopt);
    EXPECT_EQ(receipt.preservedCommitSHA.has_value(), step.preserved);
    if (receipt.preservedCommitSHA) {
        // The preserved SHA is where the recovery branch points in the repository.
        EXPECT_EQ(*receipt.preservedCommitSHA, f.sandbox.revision(f.repository, branch));
    }
    EXPECT_EQ(receipt.recoveryVaultPaths.size(), step.archived ? 1 : 0);
    for (const QString& stored : receipt.recoveryVaultPaths)
        EXPECT_TRUE(QFileInfo::exists(stored)) << stored.toStdString();
    EXPECT_EQ(f.currentBranch(), "feature");
    // The worktree is back on feature at its original HEAD, whatever stage the run stopped at.
    EXPECT_EQ(f.head(f.worktree), headBefore);

    // Nothing was removed: every file is where it was.
    EXPECT_TRUE(QFileInfo(f.worktree).isDir());
    EXPECT_TRUE(f.workIsInWorktree());
    EXPECT_EQ(f.receipts->all(), (std::vector<CleanupReceipt>{receipt}));
    // Exactly one critical log line, carrying the same summary as the receipt.
    EXPECT_EQ(log.messages(QtCriticalMsg), QStringList{"Cleanup failed: " + summary});
    EXPECT_FALSE(f.activeRepositories->isActive(f.repository));
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, EveryFailingStep, ::testing::ValuesIn(failingSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// Here the removal itself succeeds, but checking the remote again afterwards fails. The outcome is
// failed, yet removalSucceeded is true and the reclaimed bytes are counted.
TEST(CleanupRun, RemoteCopyUnverifiableAfterTheRemovalIsReportedAsRemovedWithTheProblem)
{
    CleanupRunFixture f;
    f.writeWork();
    const CleanupPlan plan = f.plan();
    // The recovery branch disappears from the remote while git removes the worktree.
    f.runner->setInterceptor([&f](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
        if (invocation.arguments.value(0) == "worktree" && invocation.arguments.value(1) == "remove")
            f.git(f.remote, {"update-ref", "-d", "refs/heads/" + branch});
        return std::nullopt;
    });
    LogCapture log(cleanupCategory);

    const CleanupReceipt receipt = f.execute(plan);

    // Every stage ran, and failed was reported last.
    QList<CleanupStage> expected = wholeRun;
    expected.append(failed);
    EXPECT_EQ(f.stages(), expected) << text(f.stages());
    EXPECT_EQ(receipt.finalStage, failed);
    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_TRUE(receipt.removalSucceeded);
    EXPECT_EQ(receipt.reclaimedBytes, plan.worktree.sizeBytes);
    const QString summary = receipt.errorSummary.text().value_or(QString());
    EXPECT_EQ(summary, "The worktree was removed, but its preserved work could not be verified on the remote again: "
                           + describe(TallowmereError::remoteVerificationFailed(branch)) + " The recovery branch " + branch
                           + " is still in the repository.");
    EXPECT_EQ(receipt.recoveryBranch, branch);
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(receipt.recoveryVaultPaths.size(), 1);
    EXPECT_TRUE(receipt.pullRequestURL.has_value());
    EXPECT_EQ(log.messages(QtCriticalMsg), QStringList{"Cleanup failed: " + summary});
    EXPECT_EQ(f.receipts->all(), (std::vector<CleanupReceipt>{receipt}));

    // As the summary says: the worktree is gone and the work is on the repository's own branch.
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    // The recovery branch is still in the local repository at the preserved commit, holding the
    // work.
    EXPECT_EQ(f.sandbox.revision(f.repository, branch), *receipt.preservedCommitSHA);
    EXPECT_TRUE(f.workIsInCommit(branch));
}

} // namespace

namespace {

// The whole run against the real GitHub service, over a stand-in gh: the base branch comes from
// gh when the review did not know it, the branch's pull requests are asked for, and the draft pull
// request is opened and read back.
TEST(CleanupRun, AsksGhForTheBaseBranchAndOpensTheDraftThroughIt)
{
    CleanupRunFixture f;
    FakeGitHubCLI gh;
    // The default branch comes back as trunk. The first two pr-list answers are empty; the one
    // given with 3 lists draft 42 on the recovery branch, which is read back after pr-create.
    gh.answer("repo-view", {R"({"defaultBranchRef":{"name":"trunk"}})"});
    gh.answer("pr-list", {"[]\n"}, 1);
    gh.answer("pr-list", {"[]\n"}, 2);
    gh.answer("pr-create", {"https://github.com/org/repo/pull/42\n"});
    gh.answer("pr-list",
              {FakeGitHubCLI::list({FakeGitHubCLI::pullRequestItem(42, "OPEN", true, branch, {},
                                                                   "https://github.com/org/repo/pull/42")})},
              3);
    // Git still goes through the fixture's runner, but GitHub goes through the real service,
    // starting the fake gh executable as a real process.
    const CleanupCoordinator coordinator(GitCommandRunner(f.runner, GitSandbox::gitPath()),
                                         std::make_shared<GitHubCLIService>(std::make_shared<SystemProcessRunner>(),
                                                                            gh.executablePath()),
                                         f.vault, f.receipts, f.inspector, f.activeRepositories, f.clock);
    f.writeWork();
    CleanupPlan plan = f.plan();
    // With the default branch unknown, the base must come from gh's repo-view answer, trunk.
    // origin is given a github.com address.
    plan.worktree.tracking.defaultBranch.reset();
    plan.worktree.remotes = {GitRemote{"origin", f.remote, "git@github.com:org/repo.git"}};

    QList<CleanupProgress> reports;
    const CleanupReceipt receipt = coordinator.execute(plan, [&](const CleanupProgress& p) { reports.append(p); });

    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(receipt.pullRequestNumber, 42);
    EXPECT_EQ(receipt.pullRequestURL, QString("https://github.com/org/repo/pull/42"));
    EXPECT_EQ(receipt.remoteHost, QString("github.com"));
    EXPECT_TRUE(reports.contains(CleanupProgress{creatingPullRequest, QString("trunk")}));
    // The order of the gh calls: the default branch, the feature branch's pull requests, a second
    // list, the create, then the read-back.
    EXPECT_EQ(gh.commands(), (QStringList{"repo-view", "pr-list", "pr-list", "pr-create", "pr-list"}));
    EXPECT_EQ(gh.calls().at(1).arguments.mid(0, 4), (QStringList{"pr", "list", "--head", "feature"}));
    const QStringList create = gh.calls().at(3).arguments;
    // The draft is created against trunk from the recovery branch; the title follows at index 8.
    EXPECT_EQ(create.mid(0, 7), (QStringList{"pr", "create", "--draft", "--base", "trunk", "--head", branch}));
    EXPECT_EQ(create.value(8), "Preserve repo worktree feature");
    EXPECT_EQ(f.remoteBranch(branch), receipt.preservedCommitSHA);
}

} // namespace
