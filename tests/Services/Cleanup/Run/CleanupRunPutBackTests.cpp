// Preserve-and-clean runs that stop with the worktree still in place, over real git and a real
// remote: each must leave the worktree as the user had it (branch or detached commit, files, index
// with hand-staged and intent-to-add entries, stash), keep whatever it committed on the recovery
// branch and whatever it pushed on the remote, and say so in its receipt.
#include "Services/Cleanup/PutBack/WorktreePutBack.h"
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Shared/Foundation/PathBytes.h"
#include "Support/AdvisedCommandShell.h"
#include "Support/ByteNamedFiles.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/WorktreeUserState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace CleanupRunPutBack {

using enum CleanupStage;
using namespace std::chrono_literals;

void addStash(CleanupRunFixture& f)
{
    f.write("src/app.txt", "stashed edit\n");
    f.git(f.worktree, {"stash", "push", "--quiet", "--message", "the user's stash"});
}

// Only a commit that the remote does not have yet: the plan commits nothing of its own.
void unpushedCommitOnly(CleanupRunFixture& f)
{
    addStash(f);
    f.write("committed.txt", "committed, never pushed\n");
    f.git(f.worktree, {"add", "committed.txt"});
    f.git(f.worktree, {"commit", "--quiet", "--message", "unpushed work"});
}

void rejectPushes(CleanupRunFixture& f)
{
    f.sandbox.installHook(f.remote, "pre-receive", "#!/bin/sh\necho 'remote says no' >&2\nexit 1\n");
}

void refuseCommits(CleanupRunFixture& f)
{
    f.sandbox.installHook(f.repository + "/.git", "pre-commit", "#!/bin/sh\necho 'hook says no' >&2\nexit 1\n");
}

// From the first git command after one whose subcommand is `after`, answers or acts through `act`.
void afterCommand(CleanupRunFixture& f, const QString& after,
                  std::function<std::optional<Result<CommandResult>>(const CommandInvocation&)> act)
{
    auto seen = std::make_shared<bool>(false);
    f.runner->setInterceptor([seen, after, act](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
        if (*seen)
            return act(invocation);
        if (invocation.arguments.contains(after))
            *seen = true;
        return std::nullopt;
    });
}

std::optional<QString> localBranch(const CleanupRunFixture& f, const QString& name)
{
    const QString sha = QString::fromUtf8(
        f.git(f.repository, {"for-each-ref", "--format=%(objectname)", "refs/heads/" + name})).trimmed();
    if (sha.isEmpty())
        return std::nullopt;
    return sha;
}

QString indexLock(const CleanupRunFixture& f)
{
    return QString::fromUtf8(f.git(f.worktree, {"rev-parse", "--path-format=absolute", "--git-path", "index.lock"})).trimmed();
}

struct StoppedRun {
    const char* name;
    // The worktree as the user left it before the review.
    std::function<void(CleanupRunFixture&)> before;
    // Makes the run stop.
    std::function<void(CleanupRunFixture&, CleanupPlan&)> stop;
    CleanupStage failingStage;
    CleanupOutcome outcome;
    // The receipt names the recovery branch, which is then still in the repository.
    bool branchNamed;
    bool preserved;
    bool remoteHasBranch;
    qint64 vaultMaximumFileBytes = 8 * 1024 * 1024;
};

void PrintTo(const StoppedRun& value, std::ostream* out)
{
    *out << value.name;
}

const StoppedRun stoppedRuns[] = {
    // The vault refuses ".env" after the commit and the push.
    {"VaultFailsAfterTheCommitAndThePush", addHandStagedWork, [](CleanupRunFixture&, CleanupPlan&) {}, archivingLocalFiles,
     CleanupOutcome::partiallyCompleted, true, true, true, 4},
    {"PushRejectedAfterTheCommit", addHandStagedWork, [](CleanupRunFixture& f, CleanupPlan&) { rejectPushes(f); }, pushing,
     CleanupOutcome::partiallyCompleted, true, true, false},
    {"PushRejectedAfterTheCommitOnADetachedHead",
     [](CleanupRunFixture& f) {
         f.git(f.worktree, {"switch", "--quiet", "--detach"});
         addHandStagedWork(f);
     },
     [](CleanupRunFixture& f, CleanupPlan&) { rejectPushes(f); }, pushing, CleanupOutcome::partiallyCompleted, true, true,
     false},
    {"UnpushedCommitsOnlyAndThePushIsRejected", unpushedCommitOnly,
     [](CleanupRunFixture& f, CleanupPlan&) { rejectPushes(f); }, pushing, CleanupOutcome::failed, false, false, false},
    {"UnpushedCommitsOnlyAndTheRemoteCheckFails", unpushedCommitOnly,
     [](CleanupRunFixture& f, CleanupPlan&) {
         f.sandbox.installHook(f.remote, "post-receive", "#!/bin/sh\nwhile read old new ref; do git update-ref -d \"$ref\"; done\n");
     },
     verifyingRemote, CleanupOutcome::failed, true, false, false},
    {"UnpushedCommitsOnlyAndThePullRequestFails", unpushedCommitOnly,
     [](CleanupRunFixture& f, CleanupPlan&) {
         f.github->setPullRequestResult(std::unexpected(Failure(TallowmereError::pullRequestCreationFailed("gh says no"))));
     },
     creatingPullRequest, CleanupOutcome::partiallyCompleted, true, true, true},
    // Git switches, then is stopped before it reports back (a machine slow enough to reach the
    // time-out).
    {"SwitchTimesOutAfterMovingHeadWhenTheRecoveryBranchIsMade", addHandStagedWork,
     [](CleanupRunFixture& f, CleanupPlan&) {
         f.runner->setInterceptor([](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
             if (invocation.arguments.value(0) != "switch")
                 return std::nullopt;
             if (const auto switched = SystemProcessRunner().run(invocation); !switched || switched->exitCode != 0)
                 return switched;
             return std::unexpected(Failure(TallowmereError::commandTimedOut(invocation.displayName(), 60)));
         });
     },
     creatingRecoveryBranch, CleanupOutcome::failed, false, false, false},
    {"PostCheckoutHookFailsOnlyOnTheWayBack", addHandStagedWork,
     [](CleanupRunFixture& f, CleanupPlan&) {
         refuseCommits(f);
         f.sandbox.installHook(f.repository + "/.git", "post-checkout",
                               "#!/bin/sh\n[ \"$(git symbolic-ref --short HEAD)\" = feature ] && exit 1\nexit 0\n");
     },
     committing, CleanupOutcome::failed, false, false, false},
    // Git cannot write a new index: going back must not need one.
    {"DiskFullOnTheWayBack", addHandStagedWork,
     [](CleanupRunFixture& f, CleanupPlan&) {
         refuseCommits(f);
         afterCommand(f, "commit", [](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
             if (!invocation.arguments.contains("switch") && !invocation.arguments.contains("checkout"))
                 return std::nullopt;
             CommandResult full;
             full.exitCode = 128;
             full.standardError = "fatal: unable to write new index file\n";
             return full;
         });
     },
     committing, CleanupOutcome::failed, false, false, false},
    // Another git holds the index for a moment just as the run goes back.
    {"AnotherProgramHoldsTheIndexLockOnTheWayBack", addHandStagedWork,
     [](CleanupRunFixture& f, CleanupPlan&) {
         rejectPushes(f);
         const QString lock = indexLock(f);
         auto taken = std::make_shared<bool>(false);
         afterCommand(f, "push", [lock, taken](const CommandInvocation&) -> std::optional<Result<CommandResult>> {
             if (!*taken) {
                 *taken = true;
                 QFile(lock).open(QIODevice::WriteOnly);
                 std::thread([lock] {
                     std::this_thread::sleep_for(600ms);
                     QFile::remove(lock);
                 }).detach();
             }
             return std::nullopt;
         });
     },
     pushing, CleanupOutcome::partiallyCompleted, true, true, false},
    // Once the run has staged, only its snapshot names the version staged by hand; git's gc runs
    // (in another worktree, or as the run's own commit starts it) and prunes what nothing names.
    {"GitGcPrunesWhileThePushRuns", addHandStagedWork,
     [](CleanupRunFixture& f, CleanupPlan&) {
         rejectPushes(f);
         auto collected = std::make_shared<bool>(false);
         afterCommand(f, "push", [&f, collected](const CommandInvocation&) -> std::optional<Result<CommandResult>> {
             if (!*collected) {
                 *collected = true;
                 f.git(f.repository, {"gc", "--quiet", "--prune=now"});
             }
             return std::nullopt;
         });
     },
     pushing, CleanupOutcome::partiallyCompleted, true, true, false},
};

class RunThatStops : public ::testing::TestWithParam<StoppedRun> {};

TEST_P(RunThatStops, PutsTheWorktreeBackAsTheUserHadItAndSaysWhereTheWorkIs)
{
    const StoppedRun& run = GetParam();
    CleanupRunFixture f(run.vaultMaximumFileBytes);
    run.before(f);
    const QString start = f.head(f.worktree);
    const QByteArray before = worktreeUserState(f);
    CleanupPlan plan = f.plan();
    run.stop(f, plan);

    const CleanupReceipt receipt = f.execute(plan);
    f.runner->setInterceptor({});

    const std::string summary = receipt.errorSummary.text().value_or("").toStdString();
    ASSERT_EQ(f.stages().value(f.stages().size() - 2), run.failingStage) << summary;
    EXPECT_EQ(receipt.outcome, run.outcome) << summary;
    EXPECT_TRUE(receipt.errorSummary.text().value_or("").endsWith(" " + PreserveAndCleanRun::leftAsItWasText)) << summary;
    EXPECT_EQ(worktreeUserState(f), before);
    EXPECT_TRUE(QFileInfo(f.worktree).isDir());

    // The recovery branch stays where it holds something of the run's, and only there.
    const std::optional<QString> local = localBranch(f, branch);
    EXPECT_EQ(receipt.recoveryBranch, run.branchNamed ? std::optional<QString>(branch) : std::nullopt);
    EXPECT_EQ(local.has_value(), run.branchNamed);
    EXPECT_EQ(receipt.preservedCommitSHA.has_value(), run.preserved);
    if (receipt.preservedCommitSHA) {
        EXPECT_EQ(receipt.preservedCommitSHA, local);
    }
    if (run.preserved && local != start) {
        // The run's commit holds the user's work; beneath it, with the start as its parent, the
        // commit of the index as the user had staged it.
        EXPECT_TRUE(f.workIsInCommit(branch));
        EXPECT_EQ(receipt.stagedCommitSHA, f.sandbox.revision(f.repository, branch + "^"));
        EXPECT_EQ(f.git(f.repository, {"show", branch + "^:src/app.txt"}), "staged by hand\n");
        EXPECT_EQ(f.sandbox.revision(f.repository, branch + "^^"), start);
    }
    EXPECT_EQ(f.remoteBranch(branch).has_value(), run.remoteHasBranch);
    if (run.remoteHasBranch) {
        EXPECT_EQ(f.remoteBranch(branch), local);
    }

    // The vault keeps no empty folder of a batch that failed.
    const QDir recovery(f.applicationFolder.filePath("Recovery"));
    EXPECT_TRUE(!recovery.exists() || recovery.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << recovery.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(", ").toStdString();
    EXPECT_EQ(f.receipts->all(), (std::vector<CleanupReceipt>{receipt}));
    // What the index names is there to read, and the versions git kept for the run went with its record.
    f.git(f.worktree, {"diff", "--cached", "--no-ext-diff", "--stat"});
    EXPECT_EQ(f.git(f.repository, {"for-each-ref", "refs/tallowmere/"}), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, RunThatStops, ::testing::ValuesIn(stoppedRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CleanupRunPutBack, TheNextRunRecordsTheUsersBranchAndPreservesTheSameWork)
{
    CleanupRunFixture f;
    addHandStagedWork(f);
    rejectPushes(f);
    const CleanupReceipt stopped = f.execute(f.plan());
    ASSERT_EQ(stopped.outcome, CleanupOutcome::partiallyCompleted);
    f.sandbox.installHook(f.remote, "pre-receive", "#!/bin/sh\nexit 0\n");

    // Planned a second later: a recovery branch of its own.
    PlanDefaults later = CleanupRunFixture::defaultsForTests();
    later.now = later.now.addSecs(1);
    const CleanupReceipt receipt = f.execute(f.plan(later));
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(receipt.originalBranch, QString("feature"));
    ASSERT_TRUE(receipt.recoveryBranch.has_value());
    EXPECT_TRUE(f.workIsInCommit(*receipt.recoveryBranch));
}

// A branch whose name is not UTF-8 could not be named to git to go back: refused up front.
TEST(CleanupRunPutBack, ABranchNameThatIsNotUtf8IsRefusedBeforeAnythingChanges)
{
    CleanupRunFixture f;
    addHandStagedWork(f);
    QProcess rename;
    rename.setWorkingDirectory(f.worktree);
    rename.start("/bin/sh", {"-c", "exec \"$0\" branch -m \"$(printf 'caf\\351')\"", GitSandbox::gitPath()});
    ASSERT_TRUE(rename.waitForFinished(60'000));
    ASSERT_EQ(rename.exitCode(), 0) << rename.readAllStandardError().toStdString();
    const QByteArray before = worktreeUserState(f);
    const QByteArray refs = f.git(f.repository, {"for-each-ref"});
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());
    ASSERT_EQ(plan.worktree.branch, PathBytes::decode("caf\xe9"));

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_TRUE(receipt.errorSummary.text().value_or("").startsWith("The worktree's branch name is not valid UTF-8"))
        << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(worktreeUserState(f), before);
    EXPECT_EQ(f.git(f.repository, {"for-each-ref"}), refs);
    EXPECT_FALSE(f.remoteBranch(branch).has_value());
    EXPECT_EQ(f.coordinator->preflight(plan.worktree, true).failures.value(0), receipt.errorSummary.text());
}

// Every branch but the recovery branches, with its commit.
QStringList userBranches(const CleanupRunFixture& f)
{
    QStringList kept;
    for (const QString& line : QString::fromUtf8(f.git(f.repository, {"for-each-ref", "refs/heads/"})).split('\n'))
        if (!line.contains("refs/heads/tallowmere/"))
            kept << line;
    return kept;
}

struct StuckHead {
    const char* name;
    const char* folder;
    // The worktree's branch; empty for a detached HEAD.
    const char* branchName;
};

void PrintTo(const StuckHead& value, std::ostream* out)
{
    *out << value.name;
}

const StuckHead stuckHeads[] = {
    {"APathWithAQuoteAndASpace", "worktrees/it's here", "spaced"},
    {"ABranchNameThatIsShellSyntax", "worktrees/plain", "fix;touch${IFS}PWNED"},
    {"ADetachedHead", "worktrees/detached", ""},
    {"APathWithALineFeed", "worktrees/new\nline", "lined"},
};

// What the next start of the program does, in this process: the records are taken for those of
// an earlier one.
std::vector<CleanupReceipt> recoverAsTheNextStart(CleanupRunFixture& f)
{
    for (CleanupRunRecord record : f.runRecords->records()) {
        record.instanceID = QUuid::createUuid();
        EXPECT_TRUE(f.runRecords->save(record));
    }
    return f.coordinator->recoverInterruptedRuns();
}

class StuckHeadRun : public ::testing::TestWithParam<StuckHead> {};

// HEAD cannot be moved back (another program holds HEAD's lock for good): the receipt says where
// the worktree is and the one command that returns it; that command, pasted into a shell, puts
// the worktree on its branch (or commit) with the work uncommitted and nothing else changed. The
// run's record stays, and the next start puts back what was staged.
TEST_P(StuckHeadRun, TheSummaryNamesTheCommandThatReturnsItAndTheCommandDoes)
{
    const StuckHead& stuck = GetParam();
    const bool detached = QString(stuck.branchName).isEmpty();
    CleanupRunFixture f;
    f.worktree = f.sandbox.filePath(stuck.folder);
    if (detached)
        f.git(f.repository, {"worktree", "add", "--quiet", "--detach", f.worktree});
    else
        f.git(f.repository, {"worktree", "add", "--quiet", "-b", stuck.branchName, f.worktree});
    addHandStagedWork(f);
    rejectPushes(f);
    const QByteArray before = worktreeUserState(f);
    const QString start = f.head(f.worktree);
    const QMap<QByteArray, QByteArray> files = ByteNamedFiles::beneath(f.worktree);
    const QByteArray stash = f.git(f.worktree, {"stash", "list", "--format=%H %gs"});
    const QStringList branches = userBranches(f);
    const QString headLock =
        QString::fromUtf8(f.git(f.worktree, {"rev-parse", "--path-format=absolute", "--git-path", "HEAD.lock"})).trimmed();
    afterCommand(f, "push", [headLock](const CommandInvocation&) -> std::optional<Result<CommandResult>> {
        QFile(headLock).open(QIODevice::WriteOnly);
        return std::nullopt;
    });

    const CleanupReceipt receipt = f.execute(f.plan());
    f.runner->setInterceptor({});
    ASSERT_TRUE(QFile::remove(headLock));

    const QString summary = receipt.errorSummary.text().value_or("");
    const QString startName = detached ? "commit " + start.left(12) : QString("its branch ") + stuck.branchName;
    EXPECT_EQ(receipt.outcome, CleanupOutcome::partiallyCompleted);
    EXPECT_EQ(receipt.recoveryBranch, branch);
    EXPECT_TRUE(summary.contains("The worktree could not be put back on " + startName + " (")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(": it is on the recovery branch " + branch + ", with its changes committed there. To return it to "
                                 + startName + ", run: git -C "))
        << summary.toStdString();
    EXPECT_EQ(f.git(f.worktree, {"symbolic-ref", "HEAD"}).trimmed(), "refs/heads/" + branch.toUtf8());

    const std::optional<QString> command = AdvisedCommandShell::advised(summary);
    ASSERT_TRUE(command.has_value()) << summary.toStdString();
    ASSERT_TRUE(AdvisedCommandShell::run(f.sandbox.path(), *command));

    if (detached)
        f.git(f.worktree, {"symbolic-ref", "--quiet", "HEAD"}, 1);
    else
        EXPECT_EQ(f.git(f.worktree, {"symbolic-ref", "HEAD"}).trimmed(), QByteArray("refs/heads/") + stuck.branchName);
    EXPECT_EQ(f.head(f.worktree), start);
    // Every file as it was, the work uncommitted (now staged) and nothing else changed.
    EXPECT_EQ(ByteNamedFiles::beneath(f.worktree), files);
    EXPECT_EQ(f.git(f.worktree, {"diff", "--name-only", "-z", "HEAD"}),
              QByteArray("draft with space.md") + '\0' + "notes/idea.txt" + '\0' + "src/app.txt" + '\0');
    EXPECT_EQ(f.git(f.worktree, {"stash", "list", "--format=%H %gs"}), stash);
    EXPECT_EQ(userBranches(f), branches);
    EXPECT_TRUE(summary.contains(PreserveAndCleanRun::finishedAtNextStartText)) << summary.toStdString();

    const std::vector<CleanupReceipt> recovered = recoverAsTheNextStart(f);
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_TRUE(recovered[0].errorSummary.text().value_or("").endsWith(PreserveAndCleanRun::leftAsItWasText))
        << recovered[0].errorSummary.text().value_or("").toStdString();
    EXPECT_EQ(worktreeUserState(f), before);
    EXPECT_TRUE(f.runRecords->records().empty());
    EXPECT_EQ(f.git(f.repository, {"for-each-ref", "refs/tallowmere/kept-index/"}), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(CleanupRunPutBack, StuckHeadRun, ::testing::ValuesIn(stuckHeads),
                         [](const auto& info) { return std::string(info.param.name); });

// Something the user does while the run pushes leaves no sound way back: the worktree stays on the
// recovery branch, the receipt names it, and the summary says where the work is in words, with no
// command (none would return the worktree without changing something else).
struct UserMoveDuringThePush {
    const char* name;
    std::function<void(CleanupRunFixture&)> before;
    // Done as the push starts; returns the words the summary must hold.
    std::function<QStringList(CleanupRunFixture&, const QString& start)> move;
};

void PrintTo(const UserMoveDuringThePush& value, std::ostream* out)
{
    *out << value.name;
}

QString commitOnMain(CleanupRunFixture& f)
{
    f.sandbox.commitFile(f.repository, "from-main.txt", "a newer commit\n", "newer work");
    return f.head(f.repository);
}

const UserMoveDuringThePush userMoves[] = {
    {"TheBranchMovesOn", addHandStagedWork,
     [](CleanupRunFixture& f, const QString& start) {
         const QString newer = commitOnMain(f);
         f.git(f.repository, {"branch", "--force", "feature", "main"});
         const QString run = f.head(f.worktree).left(12);
         return QStringList{"(the branch feature has moved on from " + start.left(12) + " to " + newer.left(12) + ")",
                            "Its work is committed as " + run + " on the recovery branch " + branch + ", on top of commit "
                                + start.left(12) + "; to bring it onto feature, apply the changes from commit " + start.left(12) + " to commit " + run
                                + " after switching the worktree to feature."};
     }},
    {"TheBranchIsCheckedOutInAnotherWorktree", addHandStagedWork,
     [](CleanupRunFixture& f, const QString&) {
         const QString other = f.sandbox.filePath("worktrees/other");
         f.git(f.repository, {"worktree", "add", "--quiet", other, "feature"});
         return QStringList{"(the branch feature is checked out in the worktree " + other + ")",
                            "where feature is checked out."};
     }},
    {"TheUserCommitsOnTheRecoveryBranch", unpushedCommitOnly,
     [](CleanupRunFixture& f, const QString&) {
         f.write("made during the push.txt", "the user's\n");
         f.git(f.worktree, {"add", "made during the push.txt"});
         f.git(f.worktree, {"commit", "--quiet", "--message", "committed during the push"});
         return QStringList{"(the recovery branch holds commits that this cleanup did not make)",
                            ", at commit " + f.head(f.worktree).left(12) + ", which this cleanup did not make.",
                            "Those commits stay on the recovery branch " + branch + "."};
     }},
};

class RunThatCannotPutBack : public ::testing::TestWithParam<UserMoveDuringThePush> {};

TEST_P(RunThatCannotPutBack, LeavesTheWorktreeOnTheRecoveryBranchAndSaysWhereTheWorkIs)
{
    const UserMoveDuringThePush& move = GetParam();
    CleanupRunFixture f;
    move.before(f);
    rejectPushes(f);
    const QString start = f.head(f.worktree);
    QStringList expected;
    QMap<QByteArray, QByteArray> files;
    QString headAtPush;
    f.onProgress = [&](const CleanupProgress& progress) {
        if (progress.stage != pushing)
            return;
        expected = move.move(f, start);
        files = ByteNamedFiles::beneath(f.worktree);
        headAtPush = f.head(f.worktree);
    };

    const CleanupReceipt receipt = f.execute(f.plan());

    const QString summary = receipt.errorSummary.text().value_or("");
    ASSERT_FALSE(expected.isEmpty()) << summary.toStdString();
    for (const QString& words : expected)
        EXPECT_TRUE(summary.contains(words)) << words.toStdString() << "\nnot in: " << summary.toStdString();
    EXPECT_FALSE(AdvisedCommandShell::advised(summary).has_value()) << summary.toStdString();
    EXPECT_FALSE(summary.endsWith(PreserveAndCleanRun::leftAsItWasText)) << summary.toStdString();
    // Where the summary says: on the recovery branch, which keeps every commit, files untouched.
    EXPECT_EQ(receipt.recoveryBranch, branch);
    EXPECT_EQ(f.git(f.worktree, {"symbolic-ref", "HEAD"}).trimmed(), "refs/heads/" + branch.toUtf8());
    EXPECT_EQ(localBranch(f, branch), headAtPush);
    EXPECT_EQ(ByteNamedFiles::beneath(f.worktree), files);
    EXPECT_EQ(QString::fromUtf8(f.git(f.repository, {"worktree", "list", "--porcelain"})).count("branch refs/heads/feature\n"),
              QString(move.name) == "TheBranchIsCheckedOutInAnotherWorktree" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(CleanupRunPutBack, RunThatCannotPutBack, ::testing::ValuesIn(userMoves),
                         [](const auto& info) { return std::string(info.param.name); });

// Something the user does to the index while the run pushes is theirs: the worktree goes back on
// its branch, the index stays as the user left it, and the summary names the files staged
// otherwise than before and the ref under which git keeps the versions staged before.
struct IndexChangeDuringThePush {
    const char* name;
    std::function<void(CleanupRunFixture&)> change;
};

void PrintTo(const IndexChangeDuringThePush& value, std::ostream* out)
{
    *out << value.name;
}

const IndexChangeDuringThePush indexChanges[] = {
    {"TheUserStagesAFile",
     [](CleanupRunFixture& f) {
         f.write("src/app.txt", "staged during the push\n");
         f.git(f.worktree, {"add", "src/app.txt"});
     }},
    {"TheUserSwitchesBackToTheirBranch", [](CleanupRunFixture& f) { f.git(f.worktree, {"switch", "--quiet", "feature"}); }},
};

class IndexChangedDuringThePush : public ::testing::TestWithParam<IndexChangeDuringThePush> {};

TEST_P(IndexChangedDuringThePush, StaysAsTheUserLeftItAndTheVersionsStagedBeforeAreNamed)
{
    CleanupRunFixture f;
    addHandStagedWork(f);
    rejectPushes(f);
    QByteArray entries;
    f.onProgress = [&](const CleanupProgress& progress) {
        if (progress.stage != pushing)
            return;
        GetParam().change(f);
        entries = f.git(f.worktree, {"ls-files", "--stage", "-z"});
    };

    const CleanupReceipt receipt = f.execute(f.plan());

    const QString summary = receipt.errorSummary.text().value_or("");
    ASSERT_FALSE(entries.isEmpty()) << summary.toStdString();
    EXPECT_EQ(f.git(f.worktree, {"symbolic-ref", "HEAD"}).trimmed(), "refs/heads/feature");
    EXPECT_EQ(f.git(f.worktree, {"ls-files", "--stage", "-z"}), entries);
    const QString ref = QString::fromUtf8(f.git(f.repository, {"for-each-ref", "--format=%(refname)", "refs/tallowmere/"})).trimmed();
    ASSERT_TRUE(ref.startsWith("refs/tallowmere/kept-index/")) << ref.toStdString();
    EXPECT_TRUE(summary.contains("The worktree is back on its branch feature, but its index was changed while the cleanup ran"))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains("src/app.txt")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("kept in the repository under " + ref)) << summary.toStdString();
    EXPECT_EQ(f.git(f.worktree, {"show", ref + ":src/app.txt"}), "staged by hand\n");
    // The run's commit keeps the work, on the recovery branch the receipt names.
    EXPECT_EQ(receipt.recoveryBranch, branch);
    EXPECT_TRUE(f.workIsInCommit(branch));
}

INSTANTIATE_TEST_SUITE_P(CleanupRunPutBack, IndexChangedDuringThePush, ::testing::ValuesIn(indexChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// An index git could not list is not said to have been changed, whether git could not list it as
// the run left it (before the push) or on the way back (after it): what was staged is not written
// over it, and the summary says that git could not tell.
TEST(CleanupRunPutBack, AnIndexGitCouldNotListIsNotSaidToHaveChanged)
{
    for (const bool afterThePush : {true, false}) {
        SCOPED_TRACE(afterThePush ? "after the push" : "before the push");
        CleanupRunFixture f;
        addHandStagedWork(f);
        rejectPushes(f);
        auto pushed = std::make_shared<std::atomic<bool>>(false);
        f.runner->setInterceptor([pushed, afterThePush](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
            if (invocation.arguments.value(0) == "push")
                pushed->store(true);
            if (pushed->load() == afterThePush && invocation.arguments == QStringList{"ls-files", "--stage", "-z"})
                return std::unexpected(Failure(TallowmereError::commandTimedOut(invocation.displayName(), 20)));
            return std::nullopt;
        });

        const CleanupReceipt receipt = f.execute(f.plan());

        const QString summary = receipt.errorSummary.text().value_or("");
        EXPECT_EQ(f.git(f.worktree, {"symbolic-ref", "HEAD"}).trimmed(), "refs/heads/feature");
        EXPECT_FALSE(summary.contains("its index was changed while the cleanup ran")) << summary.toStdString();
        EXPECT_TRUE(summary.contains("The worktree is back on its branch feature, but what was staged before the cleanup was "
                                     "not put back: git could not list the index"))
            << summary.toStdString();
        const QString ref = QString::fromUtf8(f.git(f.repository, {"for-each-ref", "--format=%(refname)", "refs/tallowmere/"})).trimmed();
        ASSERT_TRUE(ref.startsWith("refs/tallowmere/kept-index/")) << ref.toStdString();
        EXPECT_TRUE(summary.contains("kept in the repository under " + ref)) << summary.toStdString();
        EXPECT_EQ(f.git(f.worktree, {"show", ref + ":src/app.txt"}), "staged by hand\n");
    }
}

// A kept index that names an object git no longer has is never written back: git could not read
// what it says is staged.
TEST(WorktreePutBack, AnIndexNamingAMissingObjectIsNotWrittenBack)
{
    CleanupRunFixture f;
    addHandStagedWork(f);
    const GitCommandRunner git(f.runner, GitSandbox::gitPath());
    const auto index = IndexSnapshot::take(git, f.worktree);
    ASSERT_TRUE(index);
    const QString lost = QString::fromUtf8(f.git(f.worktree, {"rev-parse", ":src/app.txt"})).trimmed();
    f.git(f.worktree, {"add", "src/app.txt"});
    const QString objects = QString::fromUtf8(f.git(f.repository, {"rev-parse", "--path-format=absolute", "--git-path", "objects"})).trimmed();
    ASSERT_TRUE(QFile::remove(objects + "/" + lost.left(2) + "/" + lost.mid(2)));
    const QByteArray entries = f.git(f.worktree, {"ls-files", "--stage", "-z"});
    const WorktreePutBack::Start start{.worktreePath = f.worktree,
                                       .branch = QString("feature"),
                                       .headCommit = f.head(f.worktree),
                                       .recoveryBranch = branch};

    const WorktreePutBack::Outcome outcome = WorktreePutBack::putBack(git, start, *index);

    EXPECT_TRUE(outcome.headReturned);
    EXPECT_FALSE(outcome.indexReturned);
    EXPECT_TRUE(outcome.standing.value_or("").contains("names object " + lost + ", which git no longer has"))
        << outcome.standing.value_or("").toStdString();
    EXPECT_EQ(f.git(f.worktree, {"ls-files", "--stage", "-z"}), entries);
}

// Called again on a worktree that is already back (as at the next start, after a run that was
// cut short while putting back), the put-back changes nothing but the deletion of the run's own
// empty recovery branch.
TEST(WorktreePutBack, AWorktreeAlreadyBackStaysAsItIsAndLosesOnlyTheRunsEmptyBranch)
{
    CleanupRunFixture f;
    addHandStagedWork(f);
    const GitCommandRunner git(f.runner, GitSandbox::gitPath());
    const auto index = IndexSnapshot::take(git, f.worktree);
    ASSERT_TRUE(index);
    f.git(f.worktree, {"branch", branch});
    const QByteArray before = worktreeUserState(f);
    const WorktreePutBack::Start start{.worktreePath = f.worktree,
                                       .branch = QString("feature"),
                                       .headCommit = f.head(f.worktree),
                                       .recoveryBranch = branch,
                                       .recoveryBranchMadeByRun = true,
                                       .pushed = false};

    for (int call = 0; call < 2; ++call) {
        const WorktreePutBack::Outcome outcome = WorktreePutBack::putBack(git, start, *index);
        EXPECT_TRUE(outcome.returned());
        EXPECT_FALSE(outcome.standing.has_value()) << outcome.standing->toStdString();
        EXPECT_FALSE(outcome.recoveryBranchTip.has_value());
        EXPECT_EQ(worktreeUserState(f), before);
    }
    EXPECT_FALSE(localBranch(f, branch).has_value());
}

} // namespace CleanupRunPutBack
