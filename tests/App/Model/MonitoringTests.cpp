/*
 * Drives the monitoring loops with a fake clock. Storage is read every five minutes. Watched
 * folders are rescanned after an interval taken from the settings at each pass. File changes are
 * debounced before a fresh sizing is asked for. Time moves only when a test advances the clock,
 * and loopsAsleep waits until both loops sleep on it again, so each advance starts from a known
 * state. Storage readings are counted as "storage" events in the doubles' log, and scans through
 * the single folder's last scan time.
 */
#include "Model/ModelTesting.h"

#include "App/MonitoringModel.h"
#include "Persistence/SettingsStore.h"
#include "Support/TemporaryFolder.h"


namespace {

using namespace std::chrono_literals;

class MonitoringTest : public ModelTest {
protected:
    // Counts the "storage" events in the doubles' log, one for each storage reading.
    qsizetype readings() const { return doubles.log->events().count(QStringLiteral("storage")); }
    // Both loops asleep on the clock.
    bool loopsAsleep() { return QTest::qWaitFor([&] { return doubles.clock->sleeperCount() == 2; }, 10000); }
    // Lets queued work run; nothing should follow from it.
    static void settle() { QTest::qWait(150); }

    // The tests that use this watch a single folder, so the front entry is that folder.
    const WatchedFolder& onlyFolder() const { return model->watchedFolders().front(); }
    bool scannedAt(const QDateTime& time)
    {
        // A scan counts as done once the folder records the given time and no folder is still
        // being scanned.
        return QTest::qWaitFor([&] { return onlyFolder().lastScanAt == time && model->scanningFolderIDs().isEmpty(); }, 10000);
    }
};

TEST_F(MonitoringTest, StorageIsReadEveryFiveMinutesAndOnceMoreWhenPausedDuringTheSleep)
{
    makeModel();
    model->startMonitoring();
    ASSERT_TRUE(loopsAsleep());
    model->startMonitoring(); // a second start adds no loop
    settle();
    EXPECT_EQ(doubles.clock->sleeperCount(), 2);

    // At 299 seconds the storage loop is still asleep; the 300th second wakes it for the first
    // reading.
    doubles.clock->advance(299s);
    settle();
    EXPECT_EQ(readings(), 0);
    doubles.clock->advance(1s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings() == 1; }, 5000));
    // Back asleep before the pause, so the pause interrupts a sleep.
    ASSERT_TRUE(loopsAsleep());

    // A pause during the sleep takes one more reading at once and stops both loops. The saved
    // setting stays on.
    model->pauseMonitoring();
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings() == 2; }, 5000));
    EXPECT_FALSE(model->isMonitoring());
    EXPECT_TRUE(doubles.settings->monitoringEnabled());
    EXPECT_EQ(doubles.clock->sleeperCount(), 0);
    // An hour later no loop has woken, so the count stays at two.
    doubles.clock->advance(1h);
    settle();
    EXPECT_EQ(readings(), 2);
}

TEST_F(MonitoringTest, ReconciliationWaitsTheIntervalReadAtEachPassAndStopsWhenPaused)
{
    TemporaryFolder folder;
    folder.write("notes.txt", "x");
    doubles.settings->setReconcileIntervalHours(-5); // one hour
    makeModel();
    ASSERT_TRUE(await(model->addWatchedFolder(folder.path())));
    const QDateTime added = doubles.clock->now();
    // Adding the folder scans it, stamping the time it was added.
    ASSERT_EQ(onlyFolder().lastScanAt, added);

    model->startMonitoring();
    ASSERT_TRUE(loopsAsleep());
    // Fifty-nine minutes wakes the storage loop but is short of the one-hour reconcile wait.
    doubles.clock->advance(59min);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings() == 1; }, 5000));
    ASSERT_TRUE(loopsAsleep());
    EXPECT_EQ(onlyFolder().lastScanAt, added);

    // Read again after this pass: the next one waits two hours.
    doubles.settings->setReconcileIntervalHours(2);
    // The two hours set during the wait do not change it: the scan comes at the first hour.
    doubles.clock->advance(1min);
    ASSERT_TRUE(scannedAt(added.addSecs(3600)));
    ASSERT_TRUE(loopsAsleep());

    // The wait is two hours now. At 119 minutes only storage is read and the scan time stays at
    // the first hour; one minute more scans at three hours after the folder was added.
    doubles.clock->advance(119min);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings() >= 2; }, 5000));
    ASSERT_TRUE(loopsAsleep());
    settle();
    EXPECT_EQ(onlyFolder().lastScanAt, added.addSecs(3600));
    doubles.clock->advance(1min);
    ASSERT_TRUE(scannedAt(added.addSecs(3 * 3600)));
    ASSERT_TRUE(loopsAsleep());

    // After the pause, five hours pass with no further scan.
    model->pauseMonitoring();
    doubles.clock->advance(5h);
    settle();
    EXPECT_EQ(onlyFolder().lastScanAt, added.addSecs(3 * 3600));
}

TEST_F(MonitoringTest, AChangeUnderAWatchedFolderLeadsToAFreshSizingOnlyOnceTheRescanIntervalHasPassed)
{
    TemporaryFolder folder;
    folder.write("notes.txt", "x");
    makeModel();
    ASSERT_TRUE(await(model->addWatchedFolder(folder.path())));
    // Adding a folder starts watching it even though monitoring was never started.
    ASSERT_TRUE(model->monitoringArea().isWatching());
    const QDateTime added = doubles.clock->now();
    const qint64 sizeBefore = onlyFolder().lastKnownSizeBytes.value_or(-1);
    QList<QSet<QString>> flushes;
    QObject::connect(&model->monitoringArea(), &MonitoringModel::pathsInvalidated,
                     [&](const QSet<QString>& paths) { flushes.append(paths); });

    // Writes files until the change has reached the debouncer, which then waits for the batch to settle.
    int written = 0;
    // Keeps writing new files until the debouncer is the only sleeper on the clock; the monitoring
    // loops were not started, so that count is one. A fresh file name on each try makes every
    // write a change.
    const auto changeUntilSettling = [&](const QByteArray& contents) {
        return QTest::qWaitFor([&] {
            folder.write(QStringLiteral("change-%1.bin").arg(++written), contents);
            return QTest::qWaitFor([&] { return doubles.clock->sleeperCount() == 1; }, 300);
        }, 20000);
    };

    // Sized ten minutes ago, with the default interval of thirty minutes: no sizing.
    doubles.clock->advance(10min);
    ASSERT_TRUE(changeUntilSettling("y"));
    // Ten seconds lets the debouncer flush its batch, which names the folder's path.
    doubles.clock->advance(10s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flushes.isEmpty(); }, 5000));
    EXPECT_TRUE(flushes.front().contains(folder.path()));
    settle();
    // Ten minutes after the last sizing is within the default thirty, so no scan starts and the
    // scan time stays the same.
    EXPECT_TRUE(model->scanningFolderIDs().isEmpty());
    EXPECT_EQ(onlyFolder().lastScanAt, added);

    // With an interval of five minutes the next change is sized afresh, past the scanner's cache.
    doubles.settings->setRescanIntervalMinutes(5);
    // One MiB of data, so a fresh sizing must grow the known size by at least 1 << 20 = 1,048,576
    // bytes over the first size.
    ASSERT_TRUE(changeUntilSettling(QByteArray(1 << 20, 'z')));
    doubles.clock->advance(10s);
    ASSERT_TRUE(scannedAt(doubles.clock->now()));
    EXPECT_GE(onlyFolder().lastKnownSizeBytes.value_or(0), sizeBefore + (1 << 20));
}

TEST_F(MonitoringTest, WatchingFollowsTheEnabledFoldersAndTheSetting)
{
    TemporaryFolder folder;
    makeModel();
    ASSERT_TRUE(await(model->addWatchedFolder(folder.path())));
    // Watching begins with the first folder, before monitoring is toggled.
    EXPECT_TRUE(model->monitoringArea().isWatching());

    model->toggleMonitoring(); // on
    EXPECT_TRUE(model->isMonitoring());
    EXPECT_TRUE(model->monitoringArea().isWatching());
    model->toggleMonitoring(); // off: the setting follows, the stream stops
    EXPECT_FALSE(doubles.settings->monitoringEnabled());
    EXPECT_FALSE(model->monitoringArea().isWatching());

    // With the setting off, a change of the folder list starts no stream.
    TemporaryFolder second;
    ASSERT_TRUE(await(model->addWatchedFolder(second.path())));
    EXPECT_FALSE(model->monitoringArea().isWatching());

    model->toggleMonitoring();
    EXPECT_TRUE(doubles.settings->monitoringEnabled());
    EXPECT_TRUE(model->monitoringArea().isWatching());
    // Iterates a copy, since each removal changes the model's folder list.
    for (const WatchedFolder& watched : QList<WatchedFolder>(model->watchedFolders()))
        ASSERT_TRUE(await(model->removeWatchedFolder(watched.id.toString(QUuid::WithoutBraces))));
    // With no folders left the stream stops even though the setting is on.
    EXPECT_FALSE(model->monitoringArea().isWatching());
}

} // namespace
