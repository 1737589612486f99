#include "Services/Cleanup/AdvisedCommand.h"
#include "Support/AdvisedCommandShell.h"
#include "Support/CleanupRunFixture.h"
#include "Support/FileContents.h"
#include "Support/LogCapture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>

namespace {

// Stands in for git: runs the real one, except that the invocation matching BLOCK_PATTERN (after
// BLOCK_SKIP earlier matches) stops before git starts (with BLOCK_AFTER=1: once git is done),
// writes its process id to BLOCK_DIR/blocked and waits there to be killed. The program is thereby
// caught at an exact point between two commands.
const QByteArray blockingGit = R"(#!/bin/sh
if [ -n "$BLOCK_PATTERN" ]; then
  case "$*" in
    $BLOCK_PATTERN)
      count=$(cat "$BLOCK_DIR/count" 2>/dev/null || echo 0)
      echo $((count + 1)) > "$BLOCK_DIR/count"
      if [ "$count" -ge "$BLOCK_SKIP" ]; then
        [ "$BLOCK_AFTER" = 1 ] && /usr/bin/git "$@"
        echo $$ > "$BLOCK_DIR/blocked.tmp"
        mv "$BLOCK_DIR/blocked.tmp" "$BLOCK_DIR/blocked"
        exec sleep 300
      fi
      ;;
  esac
fi
exec /usr/bin/git "$@"
)";

struct KillPoint {
    const char* name;
    // The git command the run is killed before, and how many earlier ones of its kind pass.
    const char* pattern;
    int skip;
    // The last stage the run reported before it was killed.
    const char* lastStage;
    // Killed once that command is done, rather than before it starts.
    bool afterIt = false;
};

void PrintTo(const KillPoint& value, std::ostream* out)
{
    *out << value.name;
}

const KillPoint killPoints[] = {
    {"AfterTheCommit", "push *", 0, "pushing"},
    {"AfterThePush", "ls-remote --heads *", 1, "verifyingRemote"},
    {"AfterTheArchive", "status --porcelain=v2 -z --untracked-files=all --ignored=no", 0, "removingWorktree"},
};

// A put-back that has moved HEAD back to the worktree's branch and not yet written the index back.
const KillPoint headMovedBack{"put back", "symbolic-ref HEAD refs/heads/*", 0, "pushing", true};

// What the user sees of a worktree: where HEAD is, what is staged (hand-staged and intent-to-add
// entries included), the status of every file, and the stash.
struct UserState {
    QString branch;
    QString head;
    QString stagedEntries;
    QString stagedChanges;
    QString status;
    QString stash;

    bool operator==(const UserState&) const = default;
};

void PrintTo(const UserState& state, std::ostream* out)
{
    *out << "branch " << state.branch.toStdString() << ", HEAD " << state.head.toStdString() << "\nindex:\n"
         << state.stagedEntries.toStdString() << "\nstatus:\n" << state.status.toStdString() << "\nstash:\n"
         << state.stash.toStdString();
}

template <class Param> class KilledRunTest : public ::testing::TestWithParam<Param> {
protected:
    CleanupRunFixture f;
    QString wrapper = f.sandbox.writeFile(f.sandbox.path(), "bin/git", blockingGit);
    QString blockDir = f.sandbox.folder().makeFolder("block");

    void SetUp() override
    {
        QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        f.writeWork();
    }

    QProcess* startRun(const KillPoint* point)
    {
        return startHelper(point, {wrapper, f.repository, f.worktree, f.applicationFolder.path()});
    }

    // What a start of the application does with the records, in a process of its own.
    QProcess* startRecovery(const KillPoint* point)
    {
        return startHelper(point, {"--recover", wrapper, f.applicationFolder.path()});
    }

    QProcess* startHelper(const KillPoint* point, const QStringList& arguments)
    {
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (point) {
            // Counted afresh for each program.
            QFile::remove(blockDir + "/count");
            QFile::remove(blockDir + "/blocked");
            environment.insert("BLOCK_PATTERN", point->pattern);
            environment.insert("BLOCK_SKIP", QString::number(point->skip));
            environment.insert("BLOCK_AFTER", point->afterIt ? "1" : "0");
            environment.insert("BLOCK_DIR", blockDir);
        }
        process->setProcessEnvironment(environment);
        process->setProgram(TALLOWMERE_CLEANUP_RUN_HELPER);
        process->setArguments(arguments);
        process->start();
        return process;
    }

    // Waits until `file` appears while the program runs (for at most two minutes).
    static bool awaitFile(QProcess& program, const QString& file)
    {
        for (int waited = 0; !QFileInfo::exists(file) && waited < 120'000; waited += 20) {
            if (program.state() == QProcess::NotRunning)
                break;
            QThread::msleep(20);
        }
        return QFileInfo::exists(file);
    }

    // Waits until the run stands at its kill point, then kills it and the git command it waits on.
    void killAtThePoint(QProcess& run) const
    {
        const QString blocked = blockDir + "/blocked";
        ASSERT_TRUE(awaitFile(run, blocked)) << "the program ended before reaching the point: "
                                             << run.readAllStandardError().toStdString();

        // SIGKILL: no handler, no cleanup of any kind runs in the run's process.
        run.kill();
        ASSERT_TRUE(run.waitForFinished(30'000));
        QFile pidFile(blocked);
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
        ::kill(pidFile.readAll().trimmed().toInt(), SIGKILL);
    }

    // The stages the run wrote before it ended, each with its detail (its log lines left out).
    static QStringList stageLines(QProcess& process)
    {
        QStringList stages;
        for (const QString& line : QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts))
            if (fromRaw<CleanupStage>(line.section(' ', 0, 0)))
                stages << line;
        return stages;
    }

    QStringList vaultCopiesOfEnv() const
    {
        QStringList copies;
        QDirIterator files(f.applicationFolder.path(), {".env"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile copy(files.next());
            if (copy.open(QIODevice::ReadOnly) && copy.readAll() == f.work.value(".env"))
                copies << copy.fileName();
        }
        return copies;
    }

    // Whether some recovery branch on the remote holds every tracked and untracked file of the work.
    ::testing::AssertionResult workIsOnTheRemote() const
    {
        const QStringList tips = QString::fromUtf8(f.git(f.remote, {"for-each-ref", "--format=%(objectname)",
                                                                    "refs/heads/tallowmere/recovery/"}))
                                     .split('\n', Qt::SkipEmptyParts);
        for (const QString& tip : tips)
            if (f.workIsInCommit(tip))
                return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no recovery branch on the remote holds the work";
    }

    UserState userState() const
    {
        const auto text = [this](const QStringList& arguments) { return QString::fromUtf8(f.git(f.worktree, arguments)); };
        UserState state;
        state.status = text({"status", "--porcelain=v2", "--branch", "--untracked-files=all"});
        state.branch = text({"symbolic-ref", "--quiet", "HEAD"}).trimmed();
        state.head = f.head(f.worktree);
        state.stagedEntries = withoutStatFields(text({"ls-files", "--stage", "--debug"}));
        state.stagedChanges = text({"diff", "--cached", "--binary"});
        state.stash = text({"stash", "list", "--format=%H %s"});
        return state;
    }

    // The stat fields of `ls-files --debug` change whenever git refreshes the index: only the
    // entries and their flags (intent-to-add among them) are the user's.
    static QString withoutStatFields(const QString& debug)
    {
        QStringList kept;
        for (const QString& line : debug.split('\n')) {
            if (!line.startsWith("  "))
                kept << line;
            else if (line.contains("flags:"))
                kept << line.mid(line.indexOf("flags:"));
        }
        return kept.join('\n');
    }

    // A stash, a hand-staged file, an intent-to-add entry and the usual work.
    void prepareUserWork()
    {
        f.write("src/app.txt", "stashed change\n");
        f.git(f.worktree, {"stash", "push", "--quiet", "--message", "kept by the user"});
        f.writeWork();
        f.git(f.worktree, {"add", "--", "draft with space.md"});
        f.git(f.worktree, {"add", "--intent-to-add", "--", "notes/idea.txt"});
    }

    // As a new start of the program does, reads the stored files afresh: the fixture's stores keep
    // what they read last, and another process has changed the files since.
    void startAfresh()
    {
        const JsonFileStoreOptions options{f.applicationFolder.path(), f.clock};
        f.receipts = std::make_shared<CleanupReceiptStore>(options);
        f.runRecords = std::make_shared<CleanupRunRecordStore>(options);
        f.coordinator = std::make_shared<CleanupCoordinator>(GitCommandRunner(f.runner, GitSandbox::gitPath()), f.github,
                                                             f.vault, f.receipts, f.inspector, f.activeRepositories,
                                                             f.clock, f.runRecords);
    }

    // A pre-commit hook that holds the commit numbered `slowCommit` (from 0) of each run until
    // released, as a slow hook would.
    void holdCommit(int slowCommit) const
    {
        f.sandbox.installHook(f.repository + "/.git", "pre-commit",
                              ("#!/bin/sh\nn=$(cat '" + blockDir + "/commits' 2>/dev/null || echo 0)\necho $((n+1)) > '" + blockDir
                               + "/commits'\n[ \"$n\" = " + QString::number(slowCommit) + " ] || exit 0\ntouch '" + blockDir
                               + "/hooked'\ni=0\nwhile [ ! -e '" + blockDir
                               + "/release' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n")
                                  .toUtf8());
    }

    // Kills the run while the held commit waits: git, in a process group of its own, goes on.
    void killWhileTheCommitIsHeld(QProcess& run) const
    {
        ASSERT_TRUE(awaitFile(run, blockDir + "/hooked")) << run.readAllStandardError().toStdString();
        run.kill();
        ASSERT_TRUE(run.waitForFinished(30'000));
    }

    // Lets the held commit go, and waits until git has finished it: `ref` has moved on from `tip`
    // and the index is no longer locked.
    void releaseTheCommit(const QString& ref, const QString& tip) const
    {
        QFile(blockDir + "/release").open(QIODevice::WriteOnly);
        const QString indexLock =
            QString::fromUtf8(f.git(f.worktree, {"rev-parse", "--path-format=absolute", "--git-path", "index.lock"})).trimmed();
        for (int waited = 0; waited < 30'000 && (QFileInfo::exists(indexLock) || f.sandbox.revision(f.repository, ref) == tip);
             waited += 20)
            QThread::msleep(20);
        ASSERT_FALSE(QFileInfo::exists(indexLock));
        ASSERT_NE(f.sandbox.revision(f.repository, ref), tip);
    }

    bool logged(const LogCapture& log, const QString& text) const
    {
        return std::ranges::any_of(log.messages(), [&](const QString& message) { return message.contains(text); });
    }
};

using KilledRun = KilledRunTest<KillPoint>;

TEST_P(KilledRun, LeavesEveryFileInTheWorktreeOrItsPreservedCopyAndALaterRunFinishes)
{
    const KillPoint& point = GetParam();
    std::unique_ptr<QProcess> run(startRun(&point));
    ASSERT_NO_FATAL_FAILURE(killAtThePoint(*run));

    const QStringList stages = stageLines(*run);
    ASSERT_FALSE(stages.isEmpty());
    EXPECT_TRUE(stages.constLast().startsWith(point.lastStage)) << stages.join(" / ").toStdString();

    // Every file is still in the worktree; what was preserved so far holds it too.
    EXPECT_TRUE(QFileInfo(f.worktree).isDir());
    EXPECT_TRUE(f.workIsInWorktree());
    EXPECT_TRUE(f.workIsInCommit(f.head(f.worktree)));
    if (QString(point.name) != "AfterTheCommit") {
        EXPECT_TRUE(workIsOnTheRemote());
    }
    if (QString(point.name) == "AfterTheArchive") {
        EXPECT_EQ(vaultCopiesOfEnv().size(), 1);
    }

    // A later run, in a new process with nothing left of the killed one, finishes the job.
    std::unique_ptr<QProcess> again(startRun(nullptr));
    ASSERT_TRUE(again->waitForFinished(120'000));
    const QJsonObject receipt = QJsonDocument::fromJson(again->readAllStandardOutput()).object();
    EXPECT_EQ(receipt.value("outcome").toString(), "succeeded")
        << receipt.value("errorSummary").toString().toStdString() << " / "
        << stageLines(*again).join(" / ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_TRUE(workIsOnTheRemote());
    EXPECT_FALSE(vaultCopiesOfEnv().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, KilledRun, ::testing::ValuesIn(killPoints),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the run had put the work when it was killed.
enum class WorkAt { worktreeOnly, localRecoveryBranch, remoteRecoveryBranch };

// What the user does between the kill and the next start.
enum class ByHand { nothing, switchesBack, stagesAFile };

struct Interruption {
    const char* name;
    KillPoint point;
    ByHand byHand;
    CleanupStage finalStage;
    WorkAt work;
    // The remote refuses the push, so the run itself puts the worktree back.
    bool pushRefused = false;
    // A first start, in a process of its own, is killed there while it puts the worktree back.
    std::optional<KillPoint> startKilledAt;
    // At a first start the worktree is out of reach (its drive away), and back for the next.
    bool outOfReachAtFirstStart = false;
    // At a first start git gives no answer (it runs out of time) to the query whose arguments hold
    // this; it answers at the next.
    const char* noAnswerAtFirstStart = nullptr;
};

void PrintTo(const Interruption& value, std::ostream* out)
{
    *out << value.name;
}

const KillPoint beforeThePush{"push", "push *", 0, "pushing"};

const Interruption interruptions[] = {
    {"DuringTheCommit", {"commit", "commit *", 0, "committing"}, ByHand::nothing, CleanupStage::committing,
     WorkAt::worktreeOnly},
    {"DuringTheCommitThenSwitchedByHand", {"commit", "commit *", 0, "committing"}, ByHand::switchesBack,
     CleanupStage::committing, WorkAt::worktreeOnly},
    {"DuringThePush", beforeThePush, ByHand::nothing, CleanupStage::pushing, WorkAt::localRecoveryBranch},
    {"AfterThePush", {"push", "ls-remote --heads *", 1, "verifyingRemote"}, ByHand::nothing,
     CleanupStage::verifyingRemote, WorkAt::remoteRecoveryBranch},
    {"DuringThePutBackOfARunWhosePushWasRefused", headMovedBack, ByHand::nothing, CleanupStage::pushing,
     WorkAt::localRecoveryBranch, true},
    {"DuringThePutBackOfARunWhosePushWasRefusedThenStagedByHand", headMovedBack, ByHand::stagesAFile,
     CleanupStage::pushing, WorkAt::localRecoveryBranch, true},
    {"DuringThePushThenStagedByHand", beforeThePush, ByHand::stagesAFile, CleanupStage::pushing, WorkAt::localRecoveryBranch},
    {"DuringThePushThenDuringThePutBackAtTheNextStart", beforeThePush, ByHand::nothing, CleanupStage::pushing,
     WorkAt::localRecoveryBranch, false, headMovedBack},
    {"DuringThePushThenOutOfReachAtTheNextStart", beforeThePush, ByHand::nothing, CleanupStage::pushing,
     WorkAt::localRecoveryBranch, false, std::nullopt, true},
    {"DuringThePushThenGitCannotSayWhetherTheRecoveryBranchIsThere", beforeThePush, ByHand::nothing, CleanupStage::pushing,
     WorkAt::localRecoveryBranch, false, std::nullopt, false, "rev-parse --verify --quiet refs/heads/"},
    {"DuringThePushThenGitCannotSayWhereTheRemoteTrackingBranchIs", beforeThePush, ByHand::nothing, CleanupStage::pushing,
     WorkAt::localRecoveryBranch, false, std::nullopt, false, "rev-parse --verify --quiet refs/remotes/"},
    {"DuringThePushThenDuringThePutBackThenGitCannotSayWhichCommitHeadIsAt", beforeThePush, ByHand::nothing,
     CleanupStage::pushing, WorkAt::localRecoveryBranch, false, headMovedBack, false, "HEAD^{commit}"},
    {"DuringThePushThenDuringThePutBackThenGitCannotListTheIndex", beforeThePush, ByHand::nothing, CleanupStage::pushing,
     WorkAt::localRecoveryBranch, false, headMovedBack, false, "ls-files --stage"},
};

// A start at which git gives no answer (it runs out of time) to the query whose arguments hold
// `question`: nothing is said or changed, and the record waits with its index snapshot.
void startWithoutAnAnswerTo(CleanupRunFixture& f, const QString& question)
{
    const auto records = f.runRecords->records();
    const QByteArray status = f.git(f.worktree, {"status", "--porcelain=v2", "--branch", "--untracked-files=all"});
    const QByteArray index = f.git(f.worktree, {"ls-files", "--stage", "--debug"});
    f.runner->setInterceptor([question](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
        if (!invocation.arguments.join(' ').contains(question))
            return std::nullopt;
        return std::unexpected(Failure(TallowmereError::commandTimedOut(invocation.displayName(), 20)));
    });
    LogCapture log("com.tallowmere.app.cleanup");
    EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
    f.runner->setInterceptor({});
    EXPECT_TRUE(f.receipts->all().empty());
    EXPECT_EQ(f.runRecords->records(), records);
    EXPECT_EQ(QDir(f.runRecords->snapshotFolder()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(f.git(f.worktree, {"status", "--porcelain=v2", "--branch", "--untracked-files=all"}), status);
    EXPECT_EQ(f.git(f.worktree, {"ls-files", "--stage", "--debug"}), index);
    EXPECT_TRUE(log.messages().join('\n').contains("is left for a later start: git could not say"))
        << log.messages().join('\n').toStdString();
}

using InterruptedRun = KilledRunTest<Interruption>;

TEST_P(InterruptedRun, BecomesAnInterruptedReceiptAndTheWorktreeIsPutBackAtTheNextStart)
{
    const Interruption& interruption = GetParam();
    prepareUserWork();
    const UserState before = userState();
    if (interruption.pushRefused)
        f.sandbox.installHook(f.remote, "pre-receive", "#!/bin/sh\nexit 1\n");

    std::unique_ptr<QProcess> run(startRun(&interruption.point));
    ASSERT_NO_FATAL_FAILURE(killAtThePoint(*run));
    ASSERT_TRUE(stageLines(*run).constLast().startsWith(interruption.point.lastStage)) << stageLines(*run).join(" / ").toStdString();
    // Killed: no receipt, and the worktree stands on the recovery branch (or, killed while
    // putting it back, on its own branch already).
    EXPECT_TRUE(f.receipts->all().empty());
    const auto records = f.runRecords->records();
    ASSERT_EQ(records.size(), 1u);
    const QString recoveryBranch = records.front().recoveryBranch.value_or(QString());
    EXPECT_EQ(f.currentBranch(), interruption.point.afterIt ? QString("feature") : recoveryBranch);

    if (interruption.startKilledAt) {
        std::unique_ptr<QProcess> start(startRecovery(&*interruption.startKilledAt));
        ASSERT_NO_FATAL_FAILURE(killAtThePoint(*start));
        startAfresh();
        EXPECT_TRUE(f.receipts->all().empty());
        EXPECT_EQ(f.currentBranch(), "feature");
    }
    if (interruption.outOfReachAtFirstStart) {
        // Its drive is away: the record waits with its snapshot, and no receipt says anything yet.
        const QString drive = QFileInfo(f.worktree).path();
        ASSERT_TRUE(QDir().rename(drive, drive + "-away"));
        LogCapture log("com.tallowmere.app.cleanup");
        EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
        EXPECT_TRUE(f.receipts->all().empty());
        EXPECT_EQ(f.runRecords->records(), records);
        EXPECT_EQ(QDir(f.runRecords->snapshotFolder()).entryList(QDir::Files).size(), 1);
        EXPECT_TRUE(logged(log, "is left for a later start: its worktree cannot be reached")) << log.messages().join('\n').toStdString();
        ASSERT_TRUE(QDir().rename(drive + "-away", drive));
    }
    if (interruption.noAnswerAtFirstStart)
        startWithoutAnAnswerTo(f, interruption.noAnswerAtFirstStart);

    if (interruption.byHand == ByHand::switchesBack)
        f.git(f.worktree, {"switch", "--quiet", "feature"});
    if (interruption.byHand == ByHand::stagesAFile) {
        f.write("later.txt", "staged after the stop\n");
        f.git(f.worktree, {"add", "--", "later.txt"});
    }
    const UserState handled = userState();

    // The next start: a process of its own, as a restarted program is.
    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(recovered.size(), 1u);
    const CleanupReceipt& receipt = recovered.front();
    EXPECT_EQ(receipt.outcome, CleanupOutcome::interrupted);
    EXPECT_EQ(receipt.finalStage, interruption.finalStage);
    EXPECT_EQ(receipt.worktreePath, f.worktree);
    EXPECT_FALSE(receipt.removalSucceeded);
    EXPECT_TRUE(receipt.errorSummary.text()->startsWith(
        "Tallowmere stopped before this cleanup finished, during \u201c" + title(interruption.finalStage) + "\u201d."))
        << receipt.errorSummary.text()->toStdString();
    // Stored like any other, and the record is gone.
    ASSERT_EQ(f.receipts->all().size(), 1u);
    EXPECT_EQ(f.receipts->all().front(), receipt);
    EXPECT_TRUE(f.runRecords->records().empty());
    EXPECT_TRUE(f.workIsInWorktree());

    const UserState after = userState();
    if (interruption.byHand == ByHand::switchesBack) {
        // The user's own move stands: nothing is put back over it.
        EXPECT_EQ(after, handled);
        EXPECT_TRUE(receipt.errorSummary.text()->endsWith("it is no longer on the recovery branch " + recoveryBranch + "."));
        EXPECT_EQ(receipt.recoveryBranch, recoveryBranch);
        return;
    }
    if (interruption.byHand == ByHand::stagesAFile) {
        // What the user staged since is theirs: the index is not written over it.
        EXPECT_EQ(after, handled);
        const QString keptRef = records.front().keptIndexRef.value_or("");
        EXPECT_TRUE(receipt.errorSummary.text()->endsWith(
            interruption.point.afterIt
                ? "The worktree is back on its branch feature; its index was written after the cleanup stopped, so it was "
                  "left as it is."
                : "The worktree was left on the recovery branch " + recoveryBranch + " as it is: its index was changed after "
                  "the cleanup last wrote it, so what was staged before the cleanup was not written over it. The versions "
                  "staged before the cleanup are kept in the repository under " + keptRef + " (for example git show "
                  + keptRef + ":<file>)."))
            << receipt.errorSummary.text()->toStdString();
        EXPECT_EQ(receipt.recoveryBranch, recoveryBranch);
        if (!interruption.point.afterIt) {
            EXPECT_EQ(f.git(f.worktree, {"show", keptRef + ":draft with space.md"}), f.work.value("draft with space.md"));
        }
        return;
    }
    EXPECT_EQ(after, before);
    EXPECT_TRUE(receipt.errorSummary.text()->endsWith("The worktree was left as it was."))
        << receipt.errorSummary.text()->toStdString();
    if (interruption.work == WorkAt::worktreeOnly) {
        // Nothing was committed: the recovery branch held nothing and is gone.
        EXPECT_EQ(receipt.recoveryBranch, std::nullopt);
        f.git(f.repository, {"rev-parse", "--verify", "--quiet", "refs/heads/" + recoveryBranch}, 1);
    } else {
        // The commit the run made stays on its recovery branch, and the receipt says where.
        ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
        EXPECT_EQ(receipt.recoveryBranch, recoveryBranch);
        EXPECT_EQ(QString::fromUtf8(f.git(f.repository, {"rev-parse", "refs/heads/" + recoveryBranch})).trimmed(),
                  *receipt.preservedCommitSHA);
        EXPECT_TRUE(f.workIsInCommit(*receipt.preservedCommitSHA));
        const QString shortCommit = receipt.preservedCommitSHA->left(12);
        if (interruption.work == WorkAt::localRecoveryBranch) {
            EXPECT_EQ(f.remoteBranch(recoveryBranch), std::nullopt);
            EXPECT_TRUE(receipt.errorSummary.text()->contains(
                "The work is committed on the local recovery branch " + recoveryBranch + " (commit " + shortCommit
                + "); it was not pushed."))
                << receipt.errorSummary.text()->toStdString();
        } else {
            EXPECT_EQ(f.remoteBranch(recoveryBranch), receipt.preservedCommitSHA);
            EXPECT_TRUE(receipt.errorSummary.text()->contains("The work is on the remote branch origin/" + recoveryBranch
                                                              + " (commit " + shortCommit + ")."))
                << receipt.errorSummary.text()->toStdString();
        }
    }

    // A second start finds nothing more to do.
    EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, InterruptedRun, ::testing::ValuesIn(interruptions),
                         [](const auto& info) { return std::string(info.param.name); });

// git runs in a process group of its own: a program killed while `git commit` waits on a slow
// pre-commit hook leaves git to finish the commit without it. The parameter: a start comes while
// git is still at it.
using GitOutlivingTheRun = KilledRunTest<bool>;

TEST_P(GitOutlivingTheRun, IsWaitedForAndItsCommitStaysOnTheRecoveryBranchWhileTheWorktreeIsPutBack)
{
    const bool startWhileGitWorks = GetParam();
    prepareUserWork();
    const UserState before = userState();
    const QString start = f.head(f.worktree);
    holdCommit(0);

    std::unique_ptr<QProcess> run(startRun(nullptr));
    ASSERT_NO_FATAL_FAILURE(killWhileTheCommitIsHeld(*run));
    const auto records = f.runRecords->records();
    ASSERT_EQ(records.size(), 1u);
    const QString recoveryBranch = records.front().recoveryBranch.value_or(QString());
    const QString recoveryRef = "refs/heads/" + recoveryBranch;

    if (startWhileGitWorks) {
        // HEAD is not moved under the commit: the record waits for a later start.
        LogCapture log("com.tallowmere.app.cleanup");
        EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
        EXPECT_TRUE(logged(log, "is left for a later start: git is still at work on it (")) << log.messages().join('\n').toStdString();
        EXPECT_EQ(f.currentBranch(), recoveryBranch);
        EXPECT_EQ(f.runRecords->records(), records);
        EXPECT_TRUE(f.receipts->all().empty());
    }

    // git finishes the commit on its own.
    ASSERT_NO_FATAL_FAILURE(releaseTheCommit(recoveryRef, start));
    const QString commit = f.sandbox.revision(f.repository, recoveryRef);
    ASSERT_NE(commit, start);
    EXPECT_EQ(f.currentBranch(), recoveryBranch);
    EXPECT_EQ(f.head(f.worktree), commit);

    // Whose the commit is, git cannot show at a start: that tells nothing.
    startWithoutAnAnswerTo(f, "cat-file commit");
    EXPECT_EQ(f.currentBranch(), recoveryBranch);

    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(recovered.size(), 1u);
    const CleanupReceipt& receipt = recovered.front();
    // Put back as the user had it; the commit is the run's, kept on the recovery branch, and named.
    EXPECT_EQ(userState(), before);
    EXPECT_EQ(f.sandbox.revision(f.repository, recoveryRef), commit);
    EXPECT_EQ(f.sandbox.revision(f.repository, commit + "^"), start);
    EXPECT_TRUE(f.workIsInCommit(commit));
    EXPECT_EQ(receipt.recoveryBranch, recoveryBranch);
    EXPECT_EQ(receipt.preservedCommitSHA, commit);
    EXPECT_EQ(receipt.errorSummary.text(),
              "Tallowmere stopped before this cleanup finished, during \u201c" + title(CleanupStage::committing)
                  + "\u201d. The work is committed on the local recovery branch " + recoveryBranch + " (commit "
                  + commit.left(12) + "); it was not pushed. The worktree was left as it was.");
    EXPECT_TRUE(f.runRecords->records().empty());
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, GitOutlivingTheRun, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "AndAStartComesWhileItWorks" : "AndFinishesBeforeTheNextStart"); });

// `git worktree remove` runs from the repository's main folder and may outlive the program. A
// start while it runs waits; once git is done the worktree is gone, or, stopped part-way, what is
// left of it is never put back nor called as it was. The parameter: git stopped part-way.
using RemovalCutShort = KilledRunTest<bool>;

TEST_P(RemovalCutShort, IsWaitedForAndNeverPutBack)
{
    const bool stoppedPartWay = GetParam();
    const KillPoint removing{"worktree remove", "*worktree remove *", 0, "removingWorktree"};
    std::unique_ptr<QProcess> run(startRun(&removing));
    ASSERT_NO_FATAL_FAILURE(killAtThePoint(*run));
    const auto records = f.runRecords->records();
    ASSERT_EQ(records.size(), 1u);
    const QString recoveryBranch = records.front().recoveryBranch.value_or(QString());
    ASSERT_EQ(f.currentBranch(), recoveryBranch);

    // A git removing the worktree, as the run started it: in the main folder, naming the worktree.
    const QString removingGit = f.sandbox.writeFile(f.sandbox.path(), "removing/git", "#!/bin/sh\nwhile :; do sleep 0.1; done\n");
    QFile::setPermissions(removingGit, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess git;
    git.setWorkingDirectory(f.repository);
    git.start(removingGit, {"worktree", "remove", f.worktree});
    ASSERT_TRUE(git.waitForStarted());
    {
        LogCapture log("com.tallowmere.app.cleanup");
        EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
        EXPECT_TRUE(logged(log, "is left for a later start: git is still at work on it (git (process "))
            << log.messages().join('\n').toStdString();
    }
    git.kill();
    ASSERT_TRUE(git.waitForFinished(30'000));
    EXPECT_EQ(f.runRecords->records(), records);
    EXPECT_EQ(f.currentBranch(), recoveryBranch);
    EXPECT_TRUE(f.receipts->all().empty());

    if (stoppedPartWay) {
        // Git deleted the ".git" file and a folder, then stopped.
        ASSERT_TRUE(QFile::remove(f.worktree + "/.git"));
        ASSERT_TRUE(QDir(f.worktree + "/src").removeRecursively());
    } else {
        f.git(f.repository, {"worktree", "remove", "--force", f.worktree});
    }
    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(recovered.size(), 1u);
    const QString summary = recovered.front().errorSummary.text().value_or("");
    EXPECT_TRUE(workIsOnTheRemote());
    EXPECT_TRUE(summary.contains("The work is on the remote branch origin/" + recoveryBranch)) << summary.toStdString();
    EXPECT_FALSE(summary.contains("as it was")) << summary.toStdString();
    EXPECT_TRUE(f.runRecords->records().empty());
    if (!stoppedPartWay) {
        EXPECT_TRUE(summary.endsWith("The worktree was removed.")) << summary.toStdString();
        EXPECT_TRUE(recovered.front().removalSucceeded);
        return;
    }
    EXPECT_TRUE(summary.endsWith("Tallowmere stopped as it handed the worktree to git to remove, and these entries are gone "
                                 "from it since: .git, src/. Git may have begun removing the worktree, or they were removed "
                                 "since, so it was not put back. It is no longer a worktree, and 5 file(s) remain in it: .env, "
                                 ".gitignore, README.md and 2 more."))
        << summary.toStdString();
    EXPECT_FALSE(recovered.front().removalSucceeded);
    EXPECT_TRUE(QFileInfo::exists(f.worktree + "/.env"));
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, RemovalCutShort, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "AndGitStopsPartWay" : "AndGitFinishes"); });

// The run killed at each of its last steps: just before its last look at the worktree, as it hands
// the worktree to `git worktree remove` (git not yet started), and once git removed it. Where git
// never began, the next start puts the worktree back as the user had it, with what was added or
// edited since the stop kept and named as such; a second start finds nothing more to do (where the
// kept entries are lost, their digest in the record still tells a worktree as it was). A worktree
// whose record was written before the worktree's entries were kept is left as it is, on the
// recovery branch, with the command that returns it (an entry gone since: see
// HandedToGitsRemovalThenChanged).
enum class LeftAsItIs { no, olderRecord };

struct LastStep {
    const char* name;
    KillPoint point;
    // Git removed the worktree before the kill.
    bool removed = false;
    LeftAsItIs leftAsItIs = LeftAsItIs::no;
    // After the kill, a file is added in a folder of the worktree, and a tracked one and an
    // untracked one (marked intent-to-add) are edited.
    bool addedAndEditedSince = false;
    // A pre-commit hook rewrote the ignored ".env" while the run committed.
    bool hookRewroteAFile = false;
    // The entries kept beside the record are lost after the kill: their digest alone tells.
    bool keptEntriesLost = false;
};

void PrintTo(const LastStep& value, std::ostream* out)
{
    *out << value.name;
}

const KillPoint handedToGitsRemoval{"worktree remove", "*worktree remove *", 0, "removingWorktree"};

const LastStep lastSteps[] = {
    {"BeforeItsLastLook", {"status", "status --porcelain=v2 -z --untracked-files=all --ignored=no", 0, "removingWorktree"}},
    {"AsGitIsHandedTheRemoval", handedToGitsRemoval},
    {"AsGitIsHandedTheRemovalWithAnOlderRecord", handedToGitsRemoval, false, LeftAsItIs::olderRecord},
    {"AsGitIsHandedTheRemovalThenAFileIsAddedAndOneEdited", handedToGitsRemoval, false, LeftAsItIs::no, true},
    {"AsGitIsHandedTheRemovalAfterAHookRewroteAFileThenAFileIsAddedAndOneEdited", handedToGitsRemoval, false,
     LeftAsItIs::no, true, true},
    {"AsGitIsHandedTheRemovalThenItsKeptEntriesAreLost", handedToGitsRemoval, false, LeftAsItIs::no, false, false, true},
    {"OnceGitRemovedIt", {"worktree remove", "*worktree remove *", 0, "removingWorktree", true}, true},
};

using KilledAtALastStep = KilledRunTest<LastStep>;

TEST_P(KilledAtALastStep, IsPutBackWhereGitNeverBeganAndASecondStartFindsNothingMore)
{
    const LastStep& step = GetParam();
    prepareUserWork();
    const UserState before = userState();
    if (step.hookRewroteAFile)
        f.sandbox.installHook(f.repository + "/.git", "pre-commit", "#!/bin/sh\necho HOOKED=1 >> .env\n");
    std::unique_ptr<QProcess> run(startRun(&step.point));
    ASSERT_NO_FATAL_FAILURE(killAtThePoint(*run));
    ASSERT_TRUE(stageLines(*run).constLast().startsWith(step.point.lastStage)) << stageLines(*run).join(" / ").toStdString();
    ASSERT_EQ(f.runRecords->records().size(), 1u);
    CleanupRunRecord record = f.runRecords->records().front();
    const QString recoveryBranch = record.recoveryBranch.value_or("");
    if (step.leftAsItIs == LeftAsItIs::olderRecord || step.keptEntriesLost) {
        ASSERT_TRUE(record.entriesBeforeRemovalFile);
        ASSERT_TRUE(QFile::remove(f.runRecords->snapshotFolder() + "/" + *record.entriesBeforeRemovalFile));
    }
    if (step.leftAsItIs == LeftAsItIs::olderRecord) {
        record.entriesBeforeRemoval.reset();
        record.entriesBeforeRemovalFile.reset();
        ASSERT_TRUE(f.runRecords->save(record));
    }
    if (step.addedAndEditedSince) {
        f.write("notes/later.txt", "added after the stop\n");
        f.write("src/app.txt", "edited after the stop\n");
        f.write("notes/idea.txt", "an idea, edited after the stop\n");
    }

    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(recovered.size(), 1u);
    const CleanupReceipt& receipt = recovered.front();
    const QString summary = receipt.errorSummary.text().value_or("");
    EXPECT_TRUE(workIsOnTheRemote());
    EXPECT_TRUE(summary.contains("The work is on the remote branch origin/" + recoveryBranch)) << summary.toStdString();
    EXPECT_TRUE(f.runRecords->records().empty());
    // What was kept beside the record goes with it.
    EXPECT_EQ(QDir(f.runRecords->snapshotFolder()).entryList(QDir::Files), QStringList());
    if (step.removed) {
        EXPECT_FALSE(QFileInfo::exists(f.worktree));
        EXPECT_TRUE(summary.endsWith("The worktree was removed.")) << summary.toStdString();
        EXPECT_TRUE(receipt.removalSucceeded);
    } else if (step.leftAsItIs != LeftAsItIs::no) {
        EXPECT_TRUE(summary.contains("Tallowmere stopped as it handed the worktree to git to remove, and whether git began "
                                     "removing it cannot be told, so it was not put back. It is still a worktree, on the "
                                     "recovery branch " + recoveryBranch + ", with its work committed there. To return it to "
                                     "its branch feature, with that work as staged changes, run: "))
            << summary.toStdString();
        EXPECT_EQ(f.currentBranch(), recoveryBranch);
        EXPECT_TRUE(f.workIsInWorktree());
    } else if (step.addedAndEditedSince) {
        // Back exactly as the user had it; what came since stays, and is said to have come since.
        UserState expected = before;
        expected.status += "? notes/later.txt\n";
        EXPECT_EQ(userState(), expected);
        EXPECT_EQ(contents(f.worktree + "/notes/later.txt"), "added after the stop\n");
        EXPECT_EQ(contents(f.worktree + "/src/app.txt"), "edited after the stop\n");
        EXPECT_EQ(contents(f.worktree + "/notes/idea.txt"), "an idea, edited after the stop\n");
        EXPECT_FALSE(summary.contains("Git was removing")) << summary.toStdString();
        EXPECT_TRUE(summary.endsWith("The worktree is back on its branch feature with its index as it was."
                                     + QString(step.hookRewroteAFile ? " These files changed while the cleanup ran, by a hook "
                                                                       "of the repository or another program: .env."
                                                                     : "")
                                     + " These files changed after Tallowmere stopped and are kept as they are: "
                                       "notes/idea.txt, notes/later.txt, src/app.txt."))
            << summary.toStdString();
        EXPECT_FALSE(receipt.removalSucceeded);
    } else {
        EXPECT_EQ(userState(), before);
        EXPECT_TRUE(summary.endsWith("The worktree was left as it was.")) << summary.toStdString();
        EXPECT_FALSE(summary.contains("Git was removing")) << summary.toStdString();
        EXPECT_FALSE(receipt.removalSucceeded);
    }

    const UserState afterTheFirst = step.removed ? UserState{} : userState();
    LogCapture log("com.tallowmere.app.cleanup");
    EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
    EXPECT_EQ(f.receipts->all().size(), 1u);
    if (!step.removed) {
        EXPECT_EQ(userState(), afterTheFirst);
    }
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, KilledAtALastStep, ::testing::ValuesIn(lastSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// Killed as it hands the worktree to `git worktree remove`, before git starts; then the user
// deletes a file, renames a folder or switches the worktree back to its branch. Git's removal only
// deletes too, so the next start cannot tell who did: it says what it sees and no more (the
// entries gone since the stop, that git may have begun removing the worktree or they were removed
// since, where the work is) and puts nothing back. A worktree still on the recovery branch gets
// the command that returns it to its branch, the user's change kept and the work staged, unless
// another worktree has that branch; one the user switched is left as the user has it, and said so.
enum class HeadAfterTheChange { onTheRecoveryBranch, branchTakenElsewhere, movedByTheUser };

struct ChangeAfterTheStop {
    const char* name;
    std::function<void(CleanupRunFixture&)> change;
    // The entries the next start names as gone.
    const char* gone;
    HeadAfterTheChange head = HeadAfterTheChange::onTheRecoveryBranch;
};

void PrintTo(const ChangeAfterTheStop& value, std::ostream* out)
{
    *out << value.name;
}

const ChangeAfterTheStop changesAfterTheStop[] = {
    {"AFileIsDeleted", [](CleanupRunFixture& f) { ASSERT_TRUE(QFile::remove(f.worktree + "/README.md")); }, "README.md"},
    {"AFolderIsRenamed", [](CleanupRunFixture& f) { ASSERT_TRUE(QDir().rename(f.worktree + "/src", f.worktree + "/lib")); },
     "src/"},
    // Git deletes the files the run committed that the branch does not track.
    {"TheWorktreeIsSwitchedBackToItsBranch", [](CleanupRunFixture& f) { f.git(f.worktree, {"switch", "--quiet", "feature"}); },
     "draft with space.md, notes/", HeadAfterTheChange::movedByTheUser},
    // No command would return it: git keeps a branch in one worktree at a time.
    {"AFileIsDeletedAndItsBranchIsCheckedOutInTheMainWorktree",
     [](CleanupRunFixture& f) {
         ASSERT_TRUE(QFile::remove(f.worktree + "/README.md"));
         f.git(f.repository, {"switch", "--quiet", "feature"});
     },
     "README.md", HeadAfterTheChange::branchTakenElsewhere},
};

using HandedToGitsRemovalThenChanged = KilledRunTest<ChangeAfterTheStop>;

TEST_P(HandedToGitsRemovalThenChanged, IsSaidAsSeenAndTheAdvisedCommandReturnsItWithTheChangeKept)
{
    const ChangeAfterTheStop& change = GetParam();
    prepareUserWork();
    const QString start = f.head(f.worktree);
    std::unique_ptr<QProcess> run(startRun(&handedToGitsRemoval));
    ASSERT_NO_FATAL_FAILURE(killAtThePoint(*run));
    ASSERT_EQ(f.runRecords->records().size(), 1u);
    const CleanupRunRecord record = f.runRecords->records().front();
    ASSERT_TRUE(record.removalStarted);
    ASSERT_TRUE(record.recoveryBranch && record.preservedCommitSHA);
    const QString recoveryBranch = *record.recoveryBranch;
    const QString preserved = *record.preservedCommitSHA;
    ASSERT_EQ(f.currentBranch(), recoveryBranch);
    ASSERT_NO_FATAL_FAILURE(change.change(f));
    const QByteArray workTree = f.git(f.worktree, {"status", "--porcelain=v2", "--untracked-files=all"});

    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(recovered.size(), 1u);
    const QString summary = recovered.front().errorSummary.text().value_or("");
    EXPECT_EQ(recovered.front().outcome, CleanupOutcome::interrupted);
    EXPECT_TRUE(summary.contains("The work is on the remote branch origin/" + recoveryBranch + " (commit " + preserved.left(12)
                                 + ")."))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains("Tallowmere stopped as it handed the worktree to git to remove, and these entries are gone "
                                 "from it since: " + QString(change.gone) + ". Git may have begun removing the worktree, or "
                                 "they were removed since, so it was not put back."))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains("Git was removing")) << summary.toStdString();
    EXPECT_FALSE(recovered.front().removalSucceeded);
    EXPECT_TRUE(workIsOnTheRemote());
    EXPECT_TRUE(f.workIsInCommit(preserved));
    EXPECT_TRUE(f.runRecords->records().empty());
    // Nothing was put back: the worktree is as the user left it.
    EXPECT_EQ(f.git(f.worktree, {"status", "--porcelain=v2", "--untracked-files=all"}), workTree);

    if (change.head == HeadAfterTheChange::movedByTheUser) {
        EXPECT_TRUE(summary.endsWith("It is no longer on the recovery branch " + recoveryBranch + ", where Tallowmere left it: "
                                     "it is on the branch feature, and it is left as it is."))
            << summary.toStdString();
        EXPECT_FALSE(AdvisedCommandShell::advised(summary)) << summary.toStdString();
        EXPECT_EQ(f.currentBranch(), "feature");
        EXPECT_EQ(f.head(f.worktree), start);
    } else if (change.head == HeadAfterTheChange::branchTakenElsewhere) {
        EXPECT_TRUE(summary.endsWith("It is still a worktree, on the recovery branch " + recoveryBranch + ", with its work "
                                     "committed there; the branch feature is checked out in the worktree " + f.repository
                                     + ", so it is left there."))
            << summary.toStdString();
        EXPECT_FALSE(AdvisedCommandShell::advised(summary)) << summary.toStdString();
        EXPECT_EQ(f.currentBranch(), recoveryBranch);
    } else {
        EXPECT_TRUE(summary.contains("It is still a worktree, on the recovery branch " + recoveryBranch + ", with its work "
                                     "committed there. To return it to its branch feature, with that work as staged changes, "
                                     "run: "))
            << summary.toStdString();
        EXPECT_EQ(f.currentBranch(), recoveryBranch);
        const auto command = AdvisedCommandShell::advised(summary);
        ASSERT_TRUE(command) << summary.toStdString();
        EXPECT_TRUE(AdvisedCommandShell::run(f.sandbox.path(), *command));
        // On its branch at the start, the work staged, the files as the user left them.
        EXPECT_EQ(f.currentBranch(), "feature");
        EXPECT_EQ(f.head(f.worktree), start);
        EXPECT_EQ(f.git(f.worktree, {"diff", "--cached", "--binary", "HEAD"}), f.git(f.worktree, {"diff", "--binary", start, preserved}));
        EXPECT_TRUE(f.sandbox.revision(f.repository, "refs/heads/" + recoveryBranch) == preserved);
        if (QString(change.name) == "AFileIsDeleted") {
            EXPECT_TRUE(f.workIsInWorktree());
            EXPECT_FALSE(QFileInfo::exists(f.worktree + "/README.md"));
            EXPECT_TRUE(f.git(f.worktree, {"status", "--porcelain"}).contains(" D README.md\n"));
        } else {
            EXPECT_FALSE(QFileInfo::exists(f.worktree + "/src"));
            EXPECT_EQ(contents(f.worktree + "/lib/app.txt"), "app, changed\n");
            EXPECT_EQ(contents(f.worktree + "/notes/idea.txt"), "an untracked idea\n");
            EXPECT_EQ(contents(f.worktree + "/.env"), "TOKEN=secret\n");
        }
    }

    // A second start finds nothing more to do.
    LogCapture log("com.tallowmere.app.cleanup");
    EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
    EXPECT_EQ(f.receipts->all().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, HandedToGitsRemovalThenChanged, ::testing::ValuesIn(changesAfterTheStop),
                         [](const auto& info) { return std::string(info.param.name); });

// The user changes the repository between the kill and the next start in a way that leaves no
// sound way back, or the run had already pushed: the next start says truly where the work is and
// advises no command that would do harm.
struct ChangeBeforeTheNextStart {
    const char* name;
    KillPoint point;
    // Done to the worktree before the run, after the usual work is written.
    std::function<void(CleanupRunFixture&)> before;
    // Done between the kill and the next start.
    std::function<void(CleanupRunFixture&)> change;
    // Checks the receipt against the repository; `start` is the commit the run started from.
    std::function<void(CleanupRunFixture&, const CleanupReceipt&, const QString& recoveryBranch, const QString& start)> check;
};

void PrintTo(const ChangeBeforeTheNextStart& value, std::ostream* out)
{
    *out << value.name;
}

void nothingMore(CleanupRunFixture&) {}

// Left on the recovery branch, which holds the run's commit; the summary says so and advises no command.
void leftOnTheRecoveryBranch(CleanupRunFixture& f, const CleanupReceipt& receipt, const QString& recoveryBranch,
                             const QString& start)
{
    const QString summary = receipt.errorSummary.text().value_or("");
    EXPECT_EQ(f.currentBranch(), recoveryBranch);
    EXPECT_EQ(receipt.recoveryBranch, recoveryBranch);
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(f.head(f.worktree), *receipt.preservedCommitSHA);
    EXPECT_EQ(f.sandbox.revision(f.repository, *receipt.preservedCommitSHA + "^"), start);
    EXPECT_TRUE(f.workIsInCommit(*receipt.preservedCommitSHA));
    EXPECT_TRUE(f.workIsInWorktree());
    EXPECT_TRUE(summary.contains("Its work is committed as " + receipt.preservedCommitSHA->left(12) + " on the recovery branch "
                                 + recoveryBranch + ", on top of commit " + start.left(12)))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains(" run: ")) << summary.toStdString();
    EXPECT_FALSE(summary.endsWith("The worktree was left as it was.")) << summary.toStdString();
}

// Left on the recovery branch while the main worktree has its branch; the summary says where.
void branchTakenInTheMainWorktree(CleanupRunFixture& f, const CleanupReceipt& receipt, const QString& recoveryBranch,
                                  const QString& start)
{
    leftOnTheRecoveryBranch(f, receipt, recoveryBranch, start);
    EXPECT_TRUE(receipt.errorSummary.text()->contains("(the branch feature is checked out in the worktree " + f.repository + ")"))
        << receipt.errorSummary.text()->toStdString();
}

// The absolute path of a file in the worktree's Git folder.
QString gitPathOf(const CleanupRunFixture& f, const QString& name)
{
    return QString::fromUtf8(f.git(f.worktree, {"rev-parse", "--path-format=absolute", "--git-path", name})).trimmed();
}

// Put back on its branch at the start commit.
void backOnTheBranch(CleanupRunFixture& f, const QString& start)
{
    EXPECT_EQ(f.currentBranch(), "feature");
    EXPECT_EQ(f.head(f.worktree), start);
    EXPECT_TRUE(f.workIsInWorktree());
}

// A start whose question of where the worktree stands gets no answer (git ran out of time) says
// nothing and keeps the record with its snapshot: a failed query is no answer.
std::function<void(CleanupRunFixture&)> noAnswerFromGitTo(const QString& question)
{
    return [question](CleanupRunFixture& f) { startWithoutAnAnswerTo(f, question); };
}

// Once git answers, the worktree is put back as at any start.
void putBackOnceGitAnswers(CleanupRunFixture& f, const CleanupReceipt& receipt, const QString&, const QString& start)
{
    backOnTheBranch(f, start);
    EXPECT_TRUE(receipt.errorSummary.text()->endsWith("The worktree was left as it was."))
        << receipt.errorSummary.text()->toStdString();
    EXPECT_EQ(f.receipts->all().size(), 1u);
}

const ChangeBeforeTheNextStart changesBeforeTheNextStart[] = {
    // The run's `git ls-files` ran out of time before the push, so its record notes the index it
    // left as unlisted: nothing is written over the index, and the receipt says git could not
    // list it; the next start has nothing more to do.
    {"GitCouldNotListTheIndexTheRunLeft", {"push", "push *", 0, "pushing"}, nothingMore,
     [](CleanupRunFixture& f) {
         CleanupRunRecord record = f.runRecords->records().front();
         ASSERT_TRUE(record.indexLeftDigest.has_value());
         record.indexLeftDigest = QString();
         ASSERT_TRUE(f.runRecords->save(record));
     },
     [](CleanupRunFixture& f, const CleanupReceipt& receipt, const QString&, const QString& start) {
         backOnTheBranch(f, start);
         const QString summary = receipt.errorSummary.text().value_or("");
         EXPECT_TRUE(summary.contains("The worktree is back on its branch feature, but what was staged before the cleanup was "
                                      "not put back: git could not list the index"))
             << summary.toStdString();
         EXPECT_FALSE(summary.contains("was changed")) << summary.toStdString();
         EXPECT_TRUE(f.runRecords->records().empty());
         EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
     }},
    {"GitCannotSayWhichBranchTheWorktreeIsOn", {"push", "push *", 0, "pushing"}, nothingMore,
     noAnswerFromGitTo("symbolic-ref --quiet HEAD"), putBackOnceGitAnswers},
    {"GitCannotSayWhichCommitTheWorktreeIsAt", {"push", "push *", 0, "pushing"}, nothingMore,
     noAnswerFromGitTo("rev-parse --verify --quiet HEAD^{commit}"), putBackOnceGitAnswers},
    {"TheBranchIsCheckedOutInTheMainWorktree", {"push", "push *", 0, "pushing"}, nothingMore,
     [](CleanupRunFixture& f) { f.git(f.repository, {"switch", "--quiet", "feature"}); },
     [](CleanupRunFixture& f, const CleanupReceipt& receipt, const QString& recoveryBranch, const QString& start) {
         leftOnTheRecoveryBranch(f, receipt, recoveryBranch, start);
         EXPECT_TRUE(receipt.errorSummary.text()->contains("(the branch feature is checked out in the worktree " + f.repository + ")"))
             << receipt.errorSummary.text()->toStdString();
         // One branch, one worktree.
         EXPECT_EQ(QString::fromUtf8(f.git(f.repository, {"worktree", "list", "--porcelain"})).count("branch refs/heads/feature\n"), 1);
     }},
    // The branch is taken for a rebase or a bisect in the main worktree, whose HEAD is detached
    // meanwhile: git gives the branch back to that worktree at the end.
    {"TheBranchIsBeingRebasedInTheMainWorktree", {"push", "push *", 0, "pushing"}, nothingMore,
     [](CleanupRunFixture& f) {
         f.git(f.repository, {"switch", "--quiet", "feature"});
         f.git(f.repository, {"rebase", "--quiet", "--force-rebase", "--exec", "false", "HEAD~1"}, 1);
     },
     branchTakenInTheMainWorktree},
    {"TheBranchIsBeingBisectedInTheMainWorktree", {"push", "push *", 0, "pushing"}, nothingMore,
     [](CleanupRunFixture& f) {
         f.git(f.repository, {"switch", "--quiet", "feature"});
         f.git(f.repository, {"bisect", "start", "feature", "HEAD~2"});
     },
     branchTakenInTheMainWorktree},
    {"TheBranchMovedOn", {"push", "push *", 0, "pushing"}, nothingMore,
     [](CleanupRunFixture& f) {
         f.sandbox.commitFile(f.repository, "from-main.txt", "a newer commit\n", "newer work");
         f.git(f.repository, {"branch", "--force", "feature", "main"});
     },
     [](CleanupRunFixture& f, const CleanupReceipt& receipt, const QString& recoveryBranch, const QString& start) {
         leftOnTheRecoveryBranch(f, receipt, recoveryBranch, start);
         EXPECT_TRUE(receipt.errorSummary.text()->contains("(the branch feature has moved on from " + start.left(12) + " to "
                                                           + f.head(f.repository).left(12) + ")"))
             << receipt.errorSummary.text()->toStdString();
     }},
    // HEAD's lock is held for good at the next start: the advised command, pasted into a shell,
    // returns the worktree to a branch whose name is shell syntax, and runs nothing else.
    // HEAD's lock is held at the next start, as a git still at work would hold it: that start waits
    // and says nothing; once the lock is gone the next one puts the worktree back on a branch whose
    // name is shell syntax, and runs nothing else.
    {"HeadLockedAtTheNextStartAndTheBranchNameIsShellSyntax", {"push", "push *", 0, "pushing"},
     [](CleanupRunFixture& f) { f.git(f.worktree, {"branch", "--move", "fix;touch${IFS}PWNED"}); },
     [](CleanupRunFixture& f) {
         const QString lock =
             QString::fromUtf8(f.git(f.worktree, {"rev-parse", "--path-format=absolute", "--git-path", "HEAD.lock"})).trimmed();
         QFile(lock).open(QIODevice::WriteOnly);
         const auto records = f.runRecords->records();
         EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
         EXPECT_EQ(f.runRecords->records(), records);
         EXPECT_TRUE(f.receipts->all().empty());
         ASSERT_TRUE(QFile::remove(lock));
     },
     [](CleanupRunFixture& f, const CleanupReceipt& receipt, const QString&, const QString& start) {
         const QString summary = receipt.errorSummary.text().value_or("");
         EXPECT_TRUE(summary.endsWith("The worktree was left as it was.")) << summary.toStdString();
         EXPECT_EQ(f.git(f.worktree, {"symbolic-ref", "HEAD"}).trimmed(), "refs/heads/fix;touch${IFS}PWNED");
         EXPECT_EQ(f.head(f.worktree), start);
         EXPECT_TRUE(f.workIsInWorktree());
         EXPECT_FALSE(QDirIterator(f.sandbox.path(), {"PWNED*"}, QDir::AllEntries | QDir::Hidden, QDirIterator::Subdirectories).hasNext());
     }},
    // A pre-commit hook rewrites and stages three files; the put-back at the next start returns
    // HEAD and the index, not the files, and says which changed.
    {"AHookRewroteFilesBeforeTheKill", {"push", "push *", 0, "pushing"},
     [](CleanupRunFixture& f) {
         f.sandbox.installHook(f.repository + "/.git", "pre-commit",
                               "#!/bin/sh\nfor file in src/app.txt notes/idea.txt 'draft with space.md'; do\n"
                               "  printf 'formatted\\n' >> \"$file\"; git add -- \"$file\"\ndone\n");
     },
     nothingMore,
     [](CleanupRunFixture& f, const CleanupReceipt& receipt, const QString&, const QString& start) {
         backOnTheBranch(f, start);
         EXPECT_EQ(contents(f.worktree + "/src/app.txt"), "app, changed\nformatted\n");
         EXPECT_TRUE(receipt.errorSummary.text()->endsWith(
             "The worktree is back on its branch feature with its index as it was. These files changed while the cleanup "
             "ran, by a hook of the repository or another program: draft with space.md, notes/idea.txt, src/app.txt."))
             << receipt.errorSummary.text()->toStdString();
     }},
    // The push reached the remote, and the program was killed before git wrote the remote-tracking
    // branch: only the remote tells.
    {"ThePushReachedTheRemoteButNotItsTrackingBranch", {"push", "push *", 0, "pushing", true}, nothingMore,
     [](CleanupRunFixture& f) {
         const QString branch = f.runRecords->records().front().recoveryBranch.value_or(QString());
         f.git(f.repository, {"update-ref", "-d", "refs/remotes/origin/" + branch});
     },
     [](CleanupRunFixture& f, const CleanupReceipt& receipt, const QString& recoveryBranch, const QString& start) {
         backOnTheBranch(f, start);
         ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
         EXPECT_EQ(f.remoteBranch(recoveryBranch), receipt.preservedCommitSHA);
         EXPECT_EQ(f.sandbox.revision(f.repository, "refs/heads/" + recoveryBranch), *receipt.preservedCommitSHA);
         EXPECT_TRUE(receipt.errorSummary.text()->contains("The work is on the remote branch origin/" + recoveryBranch + " (commit "
                                                           + receipt.preservedCommitSHA->left(12) + ")."))
             << receipt.errorSummary.text()->toStdString();
     }},
    // Cut short while pushing, and the remote cannot be asked at the next start: nothing is said of
    // the push but that, and the local branch stays.
    {"ThePushIsCutShortAndTheRemoteCannotBeAsked", beforeThePush,
     nothingMore,
     [](CleanupRunFixture& f) { ASSERT_TRUE(QDir().rename(f.remote, f.remote + "-away")); },
     [](CleanupRunFixture& f, const CleanupReceipt& receipt, const QString& recoveryBranch, const QString& start) {
         backOnTheBranch(f, start);
         ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
         EXPECT_EQ(f.sandbox.revision(f.repository, "refs/heads/" + recoveryBranch), *receipt.preservedCommitSHA);
         EXPECT_TRUE(receipt.errorSummary.text()->contains(
             "The work is committed on the local recovery branch " + recoveryBranch + " (commit "
             + receipt.preservedCommitSHA->left(12) + "); whether its push reached the remote origin could not be checked."))
             << receipt.errorSummary.text()->toStdString();
         EXPECT_FALSE(receipt.errorSummary.text()->contains("not pushed")) << receipt.errorSummary.text()->toStdString();
     }},
    // A power cut during a git command left its lock: the next start says what keeps the worktree
    // from being put back and where the work is, once, and the start after the advised command puts
    // it back.
    {"AnIndexLockIsLeftFromBeforeTheMachineStarted", beforeThePush, nothingMore,
     [](CleanupRunFixture& f) {
         const QString lock = gitPathOf(f, "index.lock");
         QFile file(lock);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc()), QFileDevice::FileModificationTime));
         file.close();
         const CleanupRunRecord record = f.runRecords->records().front();
         const std::vector<CleanupReceipt> told = f.coordinator->recoverInterruptedRuns();
         ASSERT_EQ(told.size(), 1u);
         EXPECT_NE(told.front().id, record.id);
         EXPECT_EQ(told.front().outcome, CleanupOutcome::interrupted);
         const QString summary = told.front().errorSummary.text().value_or("");
         EXPECT_TRUE(summary.contains("The work is committed on the local recovery branch " + *record.recoveryBranch + " (commit "
                                      + record.preservedCommitSHA.value_or("").left(12) + "); it was not pushed. "
                                      "The worktree could not be put back yet: " + lock
                                      + " was left by a git that stopped with the machine"))
             << summary.toStdString();
         EXPECT_EQ(f.currentBranch(), *record.recoveryBranch);
         // Told once; the record waits for the lock to go.
         EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
         EXPECT_EQ(f.receipts->all().size(), 1u);
         EXPECT_EQ(f.runRecords->records().size(), 1u);
         const auto command = AdvisedCommandShell::advised(summary);
         ASSERT_TRUE(command) << summary.toStdString();
         EXPECT_TRUE(AdvisedCommandShell::run(f.sandbox.path(), *command));
         EXPECT_FALSE(QFileInfo::exists(lock));
     },
     [](CleanupRunFixture& f, const CleanupReceipt& receipt, const QString&, const QString& start) {
         backOnTheBranch(f, start);
         EXPECT_TRUE(receipt.errorSummary.text()->endsWith("The worktree was left as it was."))
             << receipt.errorSummary.text()->toStdString();
         EXPECT_EQ(f.receipts->all().size(), 2u);
     }},
    {"CommitsOnlyAfterThePush", {"push", "ls-remote --heads *", 1, "verifyingRemote"},
     [](CleanupRunFixture& f) {
         f.git(f.worktree, {"add", "--all"});
         f.git(f.worktree, {"commit", "--quiet", "--message", "the user's commit"});
     },
     nothingMore,
     [](CleanupRunFixture& f, const CleanupReceipt& receipt, const QString& recoveryBranch, const QString& start) {
         const QString summary = receipt.errorSummary.text().value_or("");
         // The remote holds the branch at the commit the worktree stood at; the receipt names it.
         EXPECT_EQ(f.remoteBranch(recoveryBranch), start);
         EXPECT_EQ(receipt.recoveryBranch, recoveryBranch);
         EXPECT_TRUE(summary.contains("The work is on the remote branch origin/" + recoveryBranch + " (commit " + start.left(12) + ")."))
             << summary.toStdString();
         EXPECT_TRUE(summary.endsWith("The worktree was left as it was.")) << summary.toStdString();
         EXPECT_EQ(f.currentBranch(), "feature");
     }},
};

class ChangedBeforeTheNextStart : public KilledRunTest<ChangeBeforeTheNextStart> {};

TEST_P(ChangedBeforeTheNextStart, TheReceiptSaysTrulyWhereTheWorkIs)
{
    const ChangeBeforeTheNextStart& change = GetParam();
    change.before(f);
    const QString start = f.head(f.worktree);
    std::unique_ptr<QProcess> run(startRun(&change.point));
    ASSERT_NO_FATAL_FAILURE(killAtThePoint(*run));
    const auto records = f.runRecords->records();
    ASSERT_EQ(records.size(), 1u);
    const QString recoveryBranch = records.front().recoveryBranch.value_or(QString());
    ASSERT_EQ(f.currentBranch(), recoveryBranch);
    change.change(f);

    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered.front().outcome, CleanupOutcome::interrupted);
    change.check(f, recovered.front(), recoveryBranch, start);
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, ChangedBeforeTheNextStart, ::testing::ValuesIn(changesBeforeTheNextStart),
                         [](const auto& info) { return std::string(info.param.name); });

// A reviewed file whose staged version differs from both HEAD and the file makes the run commit
// twice: the index as staged, then the files. Stopped between the two, or with git finishing one
// of them after the program ended, the next start puts the worktree back as the user had it and
// names each commit for what it holds.
struct BetweenTwoCommits {
    const char* name;
    // Where the run is killed; absent: while a slow pre-commit hook holds the commit numbered
    // `slowCommit` (from 0), which git then finishes without the program.
    std::optional<KillPoint> point;
    int slowCommit;
    // The recovery branch holds the files too.
    bool filesCommitted;
};

void PrintTo(const BetweenTwoCommits& value, std::ostream* out)
{
    *out << value.name;
}

const KillPoint beforeTheFilesAreStaged{"add", "--literal-pathspecs add *", 0, "staging"};

const BetweenTwoCommits betweenTwoCommits[] = {
    {"BeforeTheFilesAreStaged", beforeTheFilesAreStaged, 0, false},
    {"RightAfterTheFilesAreStaged", KillPoint{"add", "--literal-pathspecs add *", 0, "staging", true}, 0, false},
    {"GitFinishesTheCommitOfTheStagedVersions", std::nullopt, 0, false},
    {"GitFinishesTheCommitOfTheFiles", std::nullopt, 1, true},
};

using RunBetweenItsTwoCommits = KilledRunTest<BetweenTwoCommits>;

TEST_P(RunBetweenItsTwoCommits, IsPutBackAndEachCommitIsNamedForWhatItHolds)
{
    const BetweenTwoCommits& stop = GetParam();
    prepareUserWork();
    f.write("src/app.txt", "staged by hand\n");
    f.git(f.worktree, {"add", "--", "src/app.txt"});
    f.write("src/app.txt", f.work.value("src/app.txt"));
    const UserState before = userState();
    const QString start = f.head(f.worktree);
    if (!stop.point)
        holdCommit(stop.slowCommit);

    std::unique_ptr<QProcess> run(startRun(stop.point ? &*stop.point : nullptr));
    if (stop.point) {
        ASSERT_NO_FATAL_FAILURE(killAtThePoint(*run));
    } else {
        ASSERT_NO_FATAL_FAILURE(killWhileTheCommitIsHeld(*run));
    }
    const auto records = f.runRecords->records();
    ASSERT_EQ(records.size(), 1u);
    const QString recoveryBranch = records.front().recoveryBranch.value_or(QString());
    const QString recoveryRef = "refs/heads/" + recoveryBranch;
    if (!stop.point) {
        // git finishes the commit on its own.
        ASSERT_NO_FATAL_FAILURE(releaseTheCommit(recoveryRef, f.sandbox.revision(f.repository, recoveryRef)));
    }

    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(recovered.size(), 1u);
    const CleanupReceipt& receipt = recovered.front();
    const QString summary = receipt.errorSummary.text().value_or("");
    EXPECT_EQ(userState(), before);
    EXPECT_TRUE(summary.endsWith("The worktree was left as it was.")) << summary.toStdString();
    EXPECT_TRUE(f.runRecords->records().empty());

    // The first commit holds the index as the user staged it.
    ASSERT_TRUE(receipt.stagedCommitSHA.has_value());
    const QString staged = *receipt.stagedCommitSHA;
    EXPECT_EQ(f.sandbox.revision(f.repository, staged + "^"), start);
    EXPECT_EQ(f.git(f.repository, {"show", staged + ":src/app.txt"}), QByteArray("staged by hand\n"));
    EXPECT_EQ(f.git(f.repository, {"show", staged + ":draft with space.md"}), f.work.value("draft with space.md"));
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(f.sandbox.revision(f.repository, recoveryRef), *receipt.preservedCommitSHA);
    EXPECT_EQ(receipt.recoveryBranch, recoveryBranch);
    if (stop.filesCommitted) {
        const QString files = *receipt.preservedCommitSHA;
        EXPECT_EQ(f.sandbox.revision(f.repository, files + "^"), staged);
        EXPECT_TRUE(f.workIsInCommit(files));
        EXPECT_TRUE(summary.contains("The work is committed on the local recovery branch " + recoveryBranch + " (commit "
                                     + files.left(12) + "); it was not pushed. Its parent, commit " + staged.left(12)
                                     + ", holds what was staged before the cleanup."))
            << summary.toStdString();
        return;
    }
    EXPECT_EQ(*receipt.preservedCommitSHA, staged);
    EXPECT_TRUE(summary.contains("What was staged before the cleanup is committed on the local recovery branch " + recoveryBranch
                                 + " (commit " + staged.left(12)
                                 + "); it was not pushed. The files as they are in the worktree were not committed."))
        << summary.toStdString();
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, RunBetweenItsTwoCommits, ::testing::ValuesIn(betweenTwoCommits),
                         [](const auto& info) { return std::string(info.param.name); });

// The repository is moved after its run was killed, with the worktree outside it: git cannot
// reach it from the worktree, and no query there tells anything. The start says so once, with
// where the work was and the command that reconnects them, and keeps the record; once the command
// ran in the repository's new folder, the next start puts the worktree back. The parameter: where
// the run was killed.
using RepositoryMovedAway = KilledRunTest<KillPoint>;

TEST_P(RepositoryMovedAway, IsToldOnceAndTheWorktreeIsPutBackOnceReconnected)
{
    const KillPoint& point = GetParam();
    const bool pushed = QString(point.lastStage) == "verifyingRemote";
    prepareUserWork();
    const UserState before = userState();
    std::unique_ptr<QProcess> run(startRun(&point));
    ASSERT_NO_FATAL_FAILURE(killAtThePoint(*run));
    ASSERT_EQ(f.runRecords->records().size(), 1u);
    const CleanupRunRecord record = f.runRecords->records().front();
    const QString recoveryBranch = record.recoveryBranch.value_or("");
    const QString commit = record.preservedCommitSHA.value_or("");
    ASSERT_FALSE(commit.isEmpty());
    const QString moved = f.repository + "-moved";
    ASSERT_TRUE(QDir().rename(f.repository, moved));

    const std::vector<CleanupReceipt> told = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told.front().id, record.id);
    EXPECT_EQ(told.front().outcome, CleanupOutcome::interrupted);
    EXPECT_EQ(told.front().recoveryBranch, std::nullopt);
    const QString summary = told.front().errorSummary.text().value_or("");
    EXPECT_EQ(summary,
              "Tallowmere stopped before this cleanup finished, during \u201c" + title(*fromRaw<CleanupStage>(point.lastStage))
                  + "\u201d. The repository is no longer at " + f.repository + " (moved or deleted), so git cannot reach it "
                  "from the worktree " + f.worktree + ", which was left as it is. "
                  + (pushed ? "The work was pushed to the remote branch origin/" + recoveryBranch + " (commit " + commit.left(12) + ")."
                            : "The work was committed as " + commit.left(12) + " on the recovery branch " + recoveryBranch
                                  + " of that repository; whether its push reached the remote origin could not be checked.")
                  + " If you moved the repository, reconnect the worktree to it, and the next start of Tallowmere puts the "
                    "worktree back on its branch feature. In the repository's new folder, run: git worktree repair "
                  + f.worktree);
    EXPECT_TRUE(f.workIsInWorktree());
    // Told once; the record and its snapshot wait.
    {
        LogCapture log("com.tallowmere.app.cleanup");
        EXPECT_TRUE(f.coordinator->recoverInterruptedRuns().empty());
        EXPECT_TRUE(logged(log, "is left for a later start: its repository is no longer at " + f.repository))
            << log.messages().join('\n').toStdString();
    }
    EXPECT_EQ(f.receipts->all().size(), 1u);
    ASSERT_EQ(f.runRecords->records().size(), 1u);
    EXPECT_EQ(QDir(f.runRecords->snapshotFolder()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(f.sandbox.revision(moved, "refs/heads/" + recoveryBranch), commit);

    const auto command = AdvisedCommandShell::advised(summary);
    ASSERT_TRUE(command) << summary.toStdString();
    ASSERT_TRUE(AdvisedCommandShell::run(f.sandbox.path(), "cd " + AdvisedCommand::quoted(moved) + " && " + *command));
    f.repository = moved;

    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(recovered.size(), 1u);
    const CleanupReceipt& receipt = recovered.front();
    EXPECT_EQ(receipt.id, record.id);
    EXPECT_EQ(receipt.repositoryRoot, moved);
    EXPECT_EQ(userState(), before);
    const QString finished = receipt.errorSummary.text().value_or("");
    EXPECT_TRUE(finished.endsWith("The worktree was left as it was.")) << finished.toStdString();
    EXPECT_TRUE(finished.contains(pushed ? "The work is on the remote branch origin/" + recoveryBranch + " (commit "
                                               + commit.left(12) + ")."
                                         : "The work is committed on the local recovery branch " + recoveryBranch + " (commit "
                                               + commit.left(12) + "); it was not pushed."))
        << finished.toStdString();
    EXPECT_EQ(f.sandbox.revision(moved, "refs/heads/" + recoveryBranch), commit);
    EXPECT_TRUE(f.workIsInCommit(commit));
    EXPECT_TRUE(f.runRecords->records().empty());
    EXPECT_EQ(f.git(moved, {"for-each-ref", "refs/tallowmere/kept-index/"}), QByteArray());
}

const KillPoint killedBeforeOrAfterThePush[] = {{"BeforeThePush", "push *", 0, "pushing"},
                                                {"AfterThePush", "ls-remote --heads *", 1, "verifyingRemote"}};

INSTANTIATE_TEST_SUITE_P(CleanupRun, RepositoryMovedAway, ::testing::ValuesIn(killedBeforeOrAfterThePush),
                         [](const auto& info) { return std::string(info.param.name); });

// A worktree git never checked out, holding only a commit no remote holds: the run pushes it, then
// gives the worktree an index so that git removes it. Killed while it writes that index, or right
// after, the run is put back at the next start: on its branch, again without an index.
using UncheckedOutRemoval = KilledRunTest<KillPoint>;

TEST_P(UncheckedOutRemoval, IsPutBackWithoutAnIndex)
{
    const KillPoint& point = GetParam();
    f.git(f.worktree, {"add", "--all"});
    f.git(f.worktree, {"commit", "--quiet", "--message", "unpushed work"});
    f.git(f.repository, {"worktree", "remove", "--force", f.worktree});
    f.git(f.repository, {"worktree", "add", "--quiet", "--no-checkout", f.worktree, "feature"});
    const QString index = gitPathOf(f, "index");
    ASSERT_FALSE(QFileInfo::exists(index));
    const UserState before = userState();

    std::unique_ptr<QProcess> run(startRun(&point));
    ASSERT_NO_FATAL_FAILURE(killAtThePoint(*run));
    ASSERT_TRUE(stageLines(*run).constLast().startsWith(point.lastStage)) << stageLines(*run).join(" / ").toStdString();
    ASSERT_EQ(f.runRecords->records().size(), 1u);
    const QString recoveryBranch = f.runRecords->records().front().recoveryBranch.value_or("");
    EXPECT_TRUE(QFileInfo::exists(index));

    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(recovered.size(), 1u);
    const QString summary = recovered.front().errorSummary.text().value_or("");
    EXPECT_TRUE(summary.endsWith("The worktree was left as it was.")) << summary.toStdString();
    EXPECT_FALSE(QFileInfo::exists(index));
    EXPECT_EQ(userState(), before);
    EXPECT_EQ(f.remoteBranch(recoveryBranch), f.head(f.worktree));
    EXPECT_TRUE(f.runRecords->records().empty());
}

const KillPoint whileTheIndexIsWritten[] = {
    {"BeforeTheEntriesAreMarked", "*update-index -z --skip-worktree --stdin", 0, "removingWorktree"},
    {"OnceTheIndexIsWritten", "*update-index -z --skip-worktree --stdin", 0, "removingWorktree", true},
};

INSTANTIATE_TEST_SUITE_P(CleanupRun, UncheckedOutRemoval, ::testing::ValuesIn(whileTheIndexIsWritten),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
