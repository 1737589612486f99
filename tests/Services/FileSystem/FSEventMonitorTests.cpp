/*
 * Tests FSEventMonitor, which watches folder trees given as roots and passes a callback lists of
 * the folders in which changes happened. Changes are gathered over a latency, and when the
 * kernel's event queue overflows every root is reported. Deliveries records each batch under a
 * mutex and can hold the monitor's delivering thread inside the callback. While the thread is
 * held, file-system events pile up, which lets the tests produce queued orderings and an inotify
 * queue overflow. The tests work on real temporary folders, symlinks and POSIX renames. They wait
 * with timeouts or quiet periods rather than counting events, and the last test feeds the monitor
 * into a ChangeDebouncer.
 */
#include "Services/FileSystem/ChangeDebouncer.h"
#include "Services/FileSystem/FSEventMonitor.h"
#include "Support/TemporaryFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The quiet checks in Deliveries wait four latencies, 0.4 s.
constexpr auto Latency = 0.1s;

// What the monitor delivered, with waits for a path to show up.
class Deliveries {
public:
    FSEventMonitor::ChangeCallback callback()
    {
        // This callback runs on the monitor's delivering thread, so the batches and flags it
        // touches are read by the test thread under m_mutex.
        return [this](const QStringList& paths) {
            std::unique_lock lock(m_mutex);
            m_batches.append(paths);
            m_changed.notify_all();
            // While holding is set, the callback marks itself held and wakes waitUntilHeld. It
            // then blocks, with the lock released by the wait, until release() clears m_holding.
            // The monitor's thread stays inside the callback for that whole time.
            if (m_holding) {
                m_held = true;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return !m_holding; });
            }
        };
    }

    bool waitFor(const QString& path, std::chrono::milliseconds timeout = 10s)
    {
        std::unique_lock lock(m_mutex);
        // The check covers the union of all batches since the last clear, so a path reported
        // earlier also counts; tests clear first when only a new report should match.
        return m_changed.wait_for(lock, timeout, [&] { return allLocked().contains(path); });
    }
    // Waits until nothing has arrived for a few latencies, then forgets what did.
    void settle()
    {
        // Returns only after a full four-latency window with no new batch. Events that never stop
        // would keep it looping.
        for (;;) {
            const auto count = batches().size();
            std::this_thread::sleep_for(Latency * 4);
            if (batches().size() == count)
                break;
        }
        clear();
    }
    // Nothing arrives for a few latencies.
    bool staysQuiet()
    {
        // Any batch since the last clear counts, so callers settle or clear first.
        std::this_thread::sleep_for(Latency * 4);
        std::lock_guard lock(m_mutex);
        return m_batches.isEmpty();
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_batches.clear();
    }
    QList<QStringList> batches() const
    {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }
    QSet<QString> all() const
    {
        std::lock_guard lock(m_mutex);
        return allLocked();
    }

    // The next delivery waits inside the callback until released.
    void holdNext()
    {
        std::lock_guard lock(m_mutex);
        m_holding = true;
        // m_held is reset so that waitUntilHeld waits for this hold rather than an earlier one.
        m_held = false;
    }
    void waitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_held; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }

private:
    QSet<QString> allLocked() const
    {
        QSet<QString> paths;
        for (const auto& batch : m_batches)
            for (const auto& path : batch)
                paths.insert(path);
        return paths;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QList<QStringList> m_batches;
    bool m_holding = false;
    bool m_held = false;
};

// The open result is not checked; if the open fails, nothing is written.
void append(const QString& path, const QByteArray& text = "more\n")
{
    QFile file(path);
    file.open(QIODevice::Append);
    file.write(text);
}

bool rename(const QString& from, const QString& to)
{
    // Returns true only when the system call succeeds. A folder moves in one rename, and a link
    // renamed over another replaces it in one step.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void waitForWatchCount(FSEventMonitor& monitor, int count)
{
    // Polls up to 1000 times at 10 ms, about 10 s, and the final check is not fatal.
    for (int attempt = 0; attempt < 1000 && monitor.watchedFolderCount() != count; ++attempt)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(monitor.watchedFolderCount(), count);
}

class MonitorTest : public ::testing::Test {
protected:
    void startWatching(const QStringList& roots)
    {
        monitor.start(roots);
        // Waiting until idle puts the initial watches in place before the test makes changes.
        monitor.waitUntilIdle();
    }

    TemporaryFolder root;
    TemporaryFolder outside;
    Deliveries deliveries;
    // monitor is declared last, so it is destroyed before deliveries, whose callback it holds, and
    // before the folders.
    FSEventMonitor monitor{Latency, deliveries.callback()};
};

TEST_F(MonitorTest, ChangesAreReportedAsTheFoldersTheyHappenIn)
{
    root.write("file.txt", "one\n");
    root.write("sub/old.txt", "old\n");
    QFile::link(outside.path(), root.filePath("link-outside"));
    startWatching({root.path()});
    // Two watched folders are root and sub; link-outside is not followed, so it adds none.
    EXPECT_EQ(monitor.watchedFolderCount(), 2);

    const QString sub = root.filePath("sub");
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList folders;
    } cases[] = {
        {"create", [&] { root.write("sub/new.txt", "new\n"); }, {sub}},
        {"modify", [&] { append(root.filePath("file.txt")); }, {root.path()}},
        {"rename", [&] { rename(root.filePath("sub/old.txt"), root.filePath("sub/renamed.txt")); }, {sub}},
        {"delete", [&] { QFile::remove(root.filePath("sub/renamed.txt")); }, {sub}},
        {"move between folders", [&] { rename(root.filePath("file.txt"), root.filePath("sub/file.txt")); }, {root.path(), sub}},
        {"create a folder", [&] { root.makeFolder("made"); }, {root.path()}},
    };
    // Each step clears first, so waitFor only matches what this step caused. A move between
    // folders must report both the source and the destination folder.
    for (const auto& step : cases) {
        deliveries.clear();
        step.change();
        for (const QString& folder : step.folders)
            EXPECT_TRUE(deliveries.waitFor(folder)) << step.what << ": " << folder.toStdString();
    }

    // Links are not followed: what happens where one leads is not reported.
    deliveries.settle();
    outside.write("elsewhere.txt", "x");
    EXPECT_TRUE(deliveries.staysQuiet());
}

TEST_F(MonitorTest, FoldersThatAppearLaterAreWatchedAndFoldersThatGoAreDropped)
{
    root.makeFolder("sub");
    outside.write("incoming/inner/file.txt", "x");
    startWatching({root.path()});
    EXPECT_EQ(monitor.watchedFolderCount(), 2);

    // Made after the start, several levels at once.
    root.makeFolder("new/deeper");
    ASSERT_TRUE(deliveries.waitFor(root.path()));
    root.write("new/deeper/file.txt", "x");
    EXPECT_TRUE(deliveries.waitFor(root.filePath("new/deeper")));

    // Moved in from outside, with a folder inside.
    deliveries.clear();
    ASSERT_TRUE(rename(outside.filePath("incoming"), root.filePath("incoming")));
    ASSERT_TRUE(deliveries.waitFor(root.path()));
    root.write("incoming/inner/more.txt", "x");
    EXPECT_TRUE(deliveries.waitFor(root.filePath("incoming/inner")));
    // The six folders are root, sub, new, new/deeper, incoming and incoming/inner.
    waitForWatchCount(monitor, 6);

    // Renamed within the tree: reported under its new name.
    deliveries.clear();
    ASSERT_TRUE(rename(root.filePath("incoming"), root.filePath("renamed")));
    ASSERT_TRUE(deliveries.waitFor(root.path()));
    root.write("renamed/inner/again.txt", "x");
    EXPECT_TRUE(deliveries.waitFor(root.filePath("renamed/inner")));

    // Moved out, and removed: their watches go.
    deliveries.clear();
    ASSERT_TRUE(rename(root.filePath("renamed"), outside.filePath("gone")));
    ASSERT_TRUE(deliveries.waitFor(root.path()));
    QDir(root.filePath("new")).removeRecursively();
    // Moving renamed out takes two watches away and removing new takes two more, leaving root and
    // sub.
    waitForWatchCount(monitor, 2);
    deliveries.settle();
    outside.write("gone/inner/after.txt", "x");
    EXPECT_TRUE(deliveries.staysQuiet());
}

TEST_F(MonitorTest, ATreeMovedIntoAFolderMadeJustBeforeStaysWatched)
{
    root.write("x/y/inner/file.txt", "x");
    startWatching({root.path()});
    // The four folders are root, x, x/y and x/y/inner.
    EXPECT_EQ(monitor.watchedFolderCount(), 4);

    // While the monitor waits in a delivery, "mkdir R/other && mv R/x/y R/other/moved" queues its
    // events together: the new folder is listed with the moved tree in it before the move's own
    // events are read.
    deliveries.holdNext();
    root.write("trigger", "x");
    deliveries.waitUntilHeld();
    root.makeFolder("other");
    ASSERT_TRUE(rename(root.filePath("x/y"), root.filePath("other/moved")));
    deliveries.release();
    // x is reported as the folder the move left.
    ASSERT_TRUE(deliveries.waitFor(root.filePath("x")));
    // The five folders are root, x, other, other/moved and other/moved/inner.
    waitForWatchCount(monitor, 5);

    deliveries.settle();
    root.write("other/moved/inner/later.txt", "x");
    EXPECT_TRUE(deliveries.waitFor(root.filePath("other/moved/inner")));
    root.write("other/moved/later.txt", "x");
    EXPECT_TRUE(deliveries.waitFor(root.filePath("other/moved")));
}

TEST_F(MonitorTest, ARemovedOrMovedRootReportsTheRoot)
{
    TemporaryFolder removed;
    TemporaryFolder moved;
    removed.write("a/file.txt", "x");
    moved.write("b/file.txt", "x");
    const QString movedPath = moved.path();
    startWatching({removed.path(), movedPath, root.path()});
    // The five folders are removed, removed/a, moved, moved/b and root.
    EXPECT_EQ(monitor.watchedFolderCount(), 5);

    QDir(removed.path()).removeRecursively();
    EXPECT_TRUE(deliveries.waitFor(removed.path()));

    ASSERT_TRUE(rename(movedPath, outside.filePath("moved")));
    EXPECT_TRUE(deliveries.waitFor(movedPath));
    // Only the third root is still watched once the removed and moved roots are dropped.
    waitForWatchCount(monitor, 1);
    deliveries.settle();
    outside.write("moved/b/later.txt", "x");
    EXPECT_TRUE(deliveries.staysQuiet());
    // The folder is moved back so the TemporaryFolder finds it at its own path when it cleans up.
    rename(outside.filePath("moved"), movedPath); // for the clean-up
}

bool symlink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Points `link` elsewhere the way `ln -sfn` does: a new link renamed over the old one.
bool repoint(const QString& link, const QString& target)
{
    // The new link is made beside the old one and then renamed over it.
    const QString fresh = link + QStringLiteral(".new");
    return symlink(target, fresh) && rename(fresh, link);
}

TEST_F(MonitorTest, RootsThatAreLinkedMadeAgainOrLateAreWatchedUnderTheirOwnPath)
{
    outside.write("target/sub/file.txt", "x");
    const QString linked = root.filePath("linked");
    ASSERT_TRUE(symlink(outside.filePath("target"), linked));
    const QString remade = root.makeFolder("remade");
    const QString late = root.filePath("late");
    const QString lateDeep = root.filePath("not-yet/deeper/late");
    startWatching({linked, remade, late, lateDeep});
    // The linked root gives two watched folders and remade gives one; late and lateDeep do not
    // exist yet.
    EXPECT_EQ(monitor.watchedFolderCount(), 3);

    const struct {
        const char* what;
        QString watched;
        std::function<void()> change; // after which the watched folder itself is reported
    } cases[] = {
        {"a linked folder", linked, nullptr},
        {"a folder removed and made again", remade, [&] {
             QDir(remade).removeRecursively();
             // An ASSERT inside this lambda returns only from the lambda, skipping the makeFolder
             // that follows it.
             ASSERT_TRUE(deliveries.waitFor(remade));
             root.makeFolder("remade/sub");
         }},
        {"a folder that appears after watching starts", late, [&] { root.makeFolder("late/sub"); }},
        {"a folder whose parents appear after watching starts", lateDeep, [&] { root.makeFolder("not-yet/deeper/late/sub"); }},
    };
    for (const auto& step : cases) {
        deliveries.clear();
        if (step.change) {
            step.change();
            EXPECT_TRUE(deliveries.waitFor(step.watched)) << step.what;
        }
        deliveries.settle();
        // The sub folder comes from each case's change, or for the linked root it already exists
        // in the target.
        TemporaryFolder::writeAt(step.watched + QStringLiteral("/sub/new.txt"), "x");
        EXPECT_TRUE(deliveries.waitFor(step.watched + QStringLiteral("/sub"))) << step.what;
        // Only under the watched folder's own path.
        for (const QString& path : deliveries.all())
            EXPECT_TRUE(path.startsWith(step.watched)) << step.what << ": " << path.toStdString();
    }
    // The eight folders are two per root, the root and its sub; the parents of lateDeep are not
    // counted.
    waitForWatchCount(monitor, 8);
}

TEST_F(MonitorTest, ALinkedRootFollowsItsLinkAndSharedFoldersAreReportedForEachRoot)
{
    outside.write("first/file.txt", "x");
    outside.write("second/inner/file.txt", "x");
    const QString linked = root.filePath("linked");
    ASSERT_TRUE(symlink(outside.filePath("first"), linked));
    const QString first = outside.filePath("first");
    startWatching({linked, first});
    // Both roots resolve to one folder with no subfolders, which needs a single watch.
    EXPECT_EQ(monitor.watchedFolderCount(), 1);

    // Two roots over one folder: a change is reported once under each.
    outside.write("first/more.txt", "x");
    ASSERT_TRUE(deliveries.waitFor(linked));
    ASSERT_TRUE(deliveries.waitFor(first));
    // No path repeats within a batch, even though both roots cover the changed folder.
    for (const auto& batch : deliveries.batches())
        EXPECT_EQ(QSet<QString>(batch.begin(), batch.end()).size(), batch.size());

    // Pointed elsewhere: the new folder is watched, the old one only as the other root.
    deliveries.settle();
    ASSERT_TRUE(repoint(linked, outside.filePath("second")));
    ASSERT_TRUE(deliveries.waitFor(linked));
    // The three folders are first, second and second/inner.
    waitForWatchCount(monitor, 3);
    deliveries.settle();
    outside.write("second/inner/more.txt", "x");
    EXPECT_TRUE(deliveries.waitFor(linked + QStringLiteral("/inner")));
    deliveries.settle();
    outside.write("first/again.txt", "x");
    ASSERT_TRUE(deliveries.waitFor(first));
    // After the link moves, changes in first are reported only under first.
    EXPECT_FALSE(deliveries.all().contains(linked));

    // A link above a root, pointed elsewhere, is caught up with when the roots are checked.
    TemporaryFolder base;
    outside.write("one/project/file.txt", "x");
    outside.write("two/project/file.txt", "x");
    const QString above = base.filePath("above");
    ASSERT_TRUE(symlink(outside.filePath("one"), above));
    const QString project = above + QStringLiteral("/project");
    // The link sits above the root, outside any watched tree, so repointing it produces no event
    // for the monitor. Only checkRoots notices the change.
    startWatching({project});
    ASSERT_TRUE(repoint(above, outside.filePath("two")));
    deliveries.settle();
    // After the check, project is reported as changed and is watched through the link's new
    // target.
    monitor.checkRoots();
    ASSERT_TRUE(deliveries.waitFor(project));
    deliveries.settle();
    outside.write("two/project/more.txt", "x");
    EXPECT_TRUE(deliveries.waitFor(project));
    deliveries.settle();
    outside.write("one/project/more.txt", "x");
    EXPECT_TRUE(deliveries.staysQuiet());
}

TEST_F(MonitorTest, AQueueOverflowReportsEveryRoot)
{
    TemporaryFolder busy;
    TemporaryFolder quiet;
    startWatching({busy.path(), quiet.path()});

    // While the thread waits in the callback, more events queue up than the kernel keeps.
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    int limit = 16384;
    limitFile >> limit;
    // A queue this large would take too long to overflow, so the test is skipped.
    if (limit > 200000)
        GTEST_SKIP() << "the event queue holds " << limit << " events";
    deliveries.holdNext();
    busy.write("trigger", "x");
    deliveries.waitUntilHeld();
    // The loop creates limit + 1 files while the thread is held, so more events are queued than
    // the kernel keeps. The overflow is then reported for every root, including quiet, which had
    // no change.
    for (int index = 0; index <= limit; ++index) {
        const QByteArray path = QFile::encodeName(busy.filePath(QStringLiteral("f%1").arg(index)));
        ::close(::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    }
    deliveries.release();
    EXPECT_TRUE(deliveries.waitFor(quiet.path()));
    EXPECT_TRUE(deliveries.waitFor(busy.path()));
}

TEST_F(MonitorTest, BurstsAreGatheredOverTheLatencyEachFolderOnce)
{
    Deliveries slow;
    // This second monitor has a 1 s latency, so the 50 writes below fall within one gathering
    // window.
    FSEventMonitor gathering(1s, slow.callback());
    for (int folder = 0; folder < 5; ++folder)
        root.makeFolder(QStringLiteral("f%1").arg(folder));
    gathering.start({root.path()});
    gathering.waitUntilIdle();

    QSet<QString> expected;
    for (int index = 0; index < 50; ++index) {
        const QString folder = root.filePath(QStringLiteral("f%1").arg(index % 5));
        root.write(QStringLiteral("f%1/file%2").arg(index % 5).arg(index), "x");
        expected.insert(folder);
    }
    for (const QString& folder : expected)
        ASSERT_TRUE(slow.waitFor(folder));
    // The first change goes out at once, everything after it together one latency later.
    const auto batches = slow.batches();
    // At most two batches are expected: the first change sent at once and the rest gathered into
    // one.
    EXPECT_LE(batches.size(), 2);
    for (const auto& batch : batches)
        EXPECT_EQ(QSet<QString>(batch.begin(), batch.end()).size(), batch.size());
}

TEST_F(MonitorTest, StartReplacesStopEndsAndCallbacksNeverOutliveThem)
{
    TemporaryFolder other;
    // Stop before any start has nothing to stop and must not fail.
    monitor.stop(); // nothing to stop
    startWatching({root.path()});
    // The second start replaces the first, so changes under root are no longer reported.
    startWatching({other.path()});
    root.write("ignored.txt", "x");
    other.write("seen.txt", "x");
    EXPECT_TRUE(deliveries.waitFor(other.path()));
    EXPECT_FALSE(deliveries.all().contains(root.path()));

    // Starting with no roots watches nothing.
    startWatching({});
    EXPECT_EQ(monitor.watchedFolderCount(), 0);
    deliveries.settle();
    other.write("unseen.txt", "x");
    EXPECT_TRUE(deliveries.staysQuiet());

    startWatching({root.path()});
    monitor.stop();
    deliveries.clear();
    root.write("after-stop.txt", "x");
    EXPECT_TRUE(deliveries.staysQuiet());

    // Restartable; and stop() from inside the callback ends the watch once the callback returns.
    std::atomic<int> calls = 0;
    FSEventMonitor* self = nullptr;
    // The callback stops its own monitor; self is set after construction because the lambda needs
    // the monitor's address.
    FSEventMonitor stopping(Latency, [&](const QStringList&) {
        ++calls;
        self->stop();
    });
    self = &stopping;
    stopping.start({root.path()});
    stopping.waitUntilIdle();
    root.write("first.txt", "x");
    // Waits up to about 10 s for the first call.
    for (int attempt = 0; attempt < 1000 && calls == 0; ++attempt)
        std::this_thread::sleep_for(10ms);
    waitForWatchCount(stopping, 0);
    root.write("second.txt", "x");
    std::this_thread::sleep_for(Latency * 4);
    // The write after the stop is not delivered, so the callback ran exactly once.
    EXPECT_EQ(calls, 1);

    // Destroyed while its callback runs: destruction waits for the callback to return.
    std::atomic<bool> inCallback = false;
    auto destroyed = std::make_unique<FSEventMonitor>(Latency, [&](const QStringList&) {
        inCallback = true;
        std::this_thread::sleep_for(200ms);
        inCallback = false;
    });
    destroyed->start({other.path()});
    destroyed->waitUntilIdle();
    other.write("during.txt", "x");
    // Spins until the callback is running, then destroys the monitor during its 200 ms sleep.
    // Destruction must wait for the callback, so the flag is false again afterwards.
    while (!inCallback)
        std::this_thread::sleep_for(1ms);
    destroyed.reset();
    EXPECT_FALSE(inCallback);
}

TEST(FSEventMonitor, RunningOutOfWatchesIsLoggedOnceAndTheRestIsStillWatched)
{
    TemporaryFolder root;
    for (const char* folder : {"a/x", "b/x", "c/x", "d/x", "e/x"})
        root.makeFolder(QString::fromLatin1(folder));
    QProcess helper;
    // The helper runs in its own process with at most three watches. Exit code 77 means that limit
    // could not be set up, so the test is skipped.
    helper.start(QStringLiteral(TALLOWMERE_WATCH_TREE_HELPER), {QStringLiteral("--max-watches"), QStringLiteral("3"), root.path()});
    ASSERT_TRUE(helper.waitForFinished(30000));
    if (helper.exitCode() == 77)
        GTEST_SKIP() << "cannot make a user namespace with a lower watch limit here";
    ASSERT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();

    const QStringList lines = QString::fromUtf8(helper.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The tree holds eleven folders, root plus five pairs, but only three get watches, and root is
    // still reported as changed.
    EXPECT_EQ(lines.value(0), QStringLiteral("watching 3"));
    EXPECT_TRUE(lines.contains(QStringLiteral("changed ") + root.path())) << lines.join(QLatin1Char('|')).toStdString();
    // The folder made after the start finds no watch either, and is not logged again.
    EXPECT_EQ(QString::fromUtf8(helper.readAllStandardError()).count(QStringLiteral("Out of file-system watches")), 1);
}

TEST(MonitorAndDebouncer, ChangesFlowIntoOneFlushPerBatch)
{
    TemporaryFolder root;
    root.makeFolder("a");
    root.makeFolder("b");
    std::mutex mutex;
    std::condition_variable flushed;
    QList<QSet<QString>> flushes;
    // Each flush hands over the set of folders marked dirty since the last flush.
    ChangeDebouncer debouncer(0.3s, [&](const QSet<QString>& paths) {
        std::lock_guard lock(mutex);
        flushes.append(paths);
        flushed.notify_all();
    });
    // Each monitor batch is passed into the debouncer.
    FSEventMonitor monitor(Latency, [&](const QStringList& paths) { debouncer.markDirty(paths); });
    monitor.start({root.path()});
    monitor.waitUntilIdle();

    root.write("a/one.txt", "1");
    root.write("b/two.txt", "2");
    root.write("a/three.txt", "3");
    std::unique_lock lock(mutex);
    ASSERT_TRUE(flushed.wait_for(lock, 10s, [&] { return !flushes.isEmpty(); }));
    // The first flush holds both folders once each, although three writes landed in them.
    EXPECT_EQ(flushes.first(), QSet<QString>({root.filePath("a"), root.filePath("b")}));
}

} // namespace
