/*
 * Checks SingleInstanceGuard, which claims a lock file in a directory and reports either acquired
 * or alreadyRunning. The tests build guards over temporary folders. Some write the lock by hand
 * from a real lock's contents with one line changed, to stand for a process that has ended,
 * another host, or an empty file.
 */
#include "Persistence/SingleInstanceGuard.h"
#include "Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using Outcome = SingleInstanceGuard::Outcome;

TEST(SingleInstanceGuard, SecondInstanceIsTurnedAwayUntilTheFirstEnds)
{
    TemporaryFolder folder;
    const QString directory = folder.filePath("data/Tallowmere");
    auto first = std::make_unique<SingleInstanceGuard>(directory);
    // The guard creates the missing nested directory and places the lock file in it.
    EXPECT_EQ(first->acquire(), Outcome::acquired);
    EXPECT_TRUE(QFileInfo::exists(directory + "/Tallowmere.lock"));

    SingleInstanceGuard second(directory);
    EXPECT_EQ(second.acquire(), Outcome::alreadyRunning);

    // Destroying the first guard releases the lock, so the second guard's retry succeeds.
    first.reset();
    EXPECT_EQ(second.acquire(), Outcome::acquired);
}

TEST(SingleInstanceGuard, LongRunningInstanceKeepsItsLock)
{
    TemporaryFolder folder;
    SingleInstanceGuard first(folder.path());
    ASSERT_EQ(first.acquire(), Outcome::acquired);
    // A lock file that has not changed for hours still belongs to the live instance.
    QFile lockFile(first.lockFilePath());
    ASSERT_TRUE(lockFile.open(QIODevice::ReadWrite));
    // The lock is backdated six hours to show that age alone never makes a live owner's lock
    // stale.
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-6 * 3600), QFileDevice::FileModificationTime));
    lockFile.close();

    EXPECT_EQ(SingleInstanceGuard(folder.path()).acquire(), Outcome::alreadyRunning);
}

TEST(SingleInstanceGuard, LockOfAnInstanceThatDiedIsTakenOver)
{
    TemporaryFolder folder;
    QByteArray lockContents;
    {
        SingleInstanceGuard earlier(folder.path());
        ASSERT_EQ(earlier.acquire(), Outcome::acquired);
        QFile file(earlier.lockFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        lockContents = file.readAll();
    }
    // The same lock, left behind by a process that has ended.
    QProcess ended;
    // A short-lived process supplies a process ID that is known to have ended.
    ended.start("/bin/true", {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QByteArray ownPid = QByteArray::number(QCoreApplication::applicationPid());
    // The lock's first line is the owning process ID followed by a newline.
    ASSERT_TRUE(lockContents.startsWith(ownPid + '\n')) << lockContents.constData();
    // Only the process ID is swapped; the rest of the lock text is kept byte for byte.
    folder.write("Tallowmere.lock", QByteArray::number(endedPid) + lockContents.mid(ownPid.size()));

    EXPECT_EQ(SingleInstanceGuard(folder.path()).acquire(), Outcome::acquired);
}

TEST(SingleInstanceGuard, ALockFromAnotherMachineIsKeptAndTheMessageSaysHowToClearIt)
{
    TemporaryFolder folder;
    QByteArray lockContents;
    {
        SingleInstanceGuard earlier(folder.path());
        ASSERT_EQ(earlier.acquire(), Outcome::acquired);
        EXPECT_EQ(earlier.alreadyRunningMessage(), "Tallowmere is already running.");
        QFile file(earlier.lockFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        lockContents = file.readAll();
    }
    // The same lock written by an instance on another machine that shares the home folder; its
    // process may well still run there, and cannot be checked from here.
    QList<QByteArray> lines = lockContents.split('\n');
    // This test relies on the lock's third line holding the host name.
    ASSERT_GE(lines.size(), 3);
    lines[2] = "another-machine";
    const QString lockPath = folder.write("Tallowmere.lock", lines.join('\n'));

    // Two tries show that a refused acquire changes neither the lock nor the message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SingleInstanceGuard later(folder.path());
        EXPECT_EQ(later.acquire(), Outcome::alreadyRunning);
        EXPECT_EQ(later.alreadyRunningMessage(), QStringLiteral("Tallowmere is already running on another-machine (its lock is %1). "
                                                                "If Tallowmere no longer runs on another-machine, delete %1 and "
                                                                "start Tallowmere again.")
                                                     .arg(lockPath));
    }
    // Deleting it, as the message says, lets this machine start.
    ASSERT_TRUE(QFile::remove(lockPath));
    EXPECT_EQ(SingleInstanceGuard(folder.path()).acquire(), Outcome::acquired);
}

TEST(SingleInstanceGuard, EmptyLockFileDoesNotBlockForever)
{
    TemporaryFolder folder;
    // An empty lock names no owner, so acquiring must still succeed.
    folder.write("Tallowmere.lock", "");
    EXPECT_EQ(SingleInstanceGuard(folder.path()).acquire(), Outcome::acquired);
}

} // namespace
