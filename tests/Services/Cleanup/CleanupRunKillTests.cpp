#include "Support/CleanupRunFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Stands in for git: runs the real one, except that the invocation matching BLOCK_PATTERN (after
// BLOCK_SKIP earlier matches) stops before git starts, writes its process id to BLOCK_DIR/blocked
// and waits there to be killed. The run is thereby caught at an exact point between two commands.
const QByteArray blockingGit = R"(#!/bin/sh
if [ -n "$BLOCK_PATTERN" ]; then
  case "$*" in
    $BLOCK_PATTERN)
      count=$(cat "$BLOCK_DIR/count" 2>/dev/null || echo 0)
      echo $((count + 1)) > "$BLOCK_DIR/count"
      if [ "$count" -ge "$BLOCK_SKIP" ]; then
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

class KilledRun : public ::testing::TestWithParam<KillPoint> {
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
        auto* process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (point) {
            environment.insert("BLOCK_PATTERN", point->pattern);
            environment.insert("BLOCK_SKIP", QString::number(point->skip));
            environment.insert("BLOCK_DIR", blockDir);
        }
        process->setProcessEnvironment(environment);
        process->setProgram(TALLOWMERE_CLEANUP_RUN_HELPER);
        process->setArguments({wrapper, f.repository, f.worktree, f.applicationFolder.path()});
        process->start();
        return process;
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
};

TEST_P(KilledRun, LeavesEveryFileInTheWorktreeOrItsPreservedCopyAndALaterRunFinishes)
{
    const KillPoint& point = GetParam();
    std::unique_ptr<QProcess> run(startRun(&point));
    const QString blocked = blockDir + "/blocked";
    for (int waited = 0; !QFileInfo::exists(blocked) && waited < 120'000; waited += 20) {
        if (run->state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    ASSERT_TRUE(QFileInfo::exists(blocked)) << "the run ended before reaching the point: "
                                            << run->readAllStandardError().toStdString();

    // SIGKILL: no handler, no cleanup of any kind runs in the run's process.
    run->kill();
    ASSERT_TRUE(run->waitForFinished(30'000));
    QFile pidFile(blocked);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    ::kill(pidFile.readAll().trimmed().toInt(), SIGKILL);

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

} // namespace
