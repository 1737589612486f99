#include "ApplicationModel/ModelTesting.h"

#include "ApplicationModel/Areas/MonitoringModel.h"
#include "ApplicationModel/Areas/WatchedFoldersModel.h"
#include "Persistence/SettingsStore.h"
#include "Support/TemporaryFolder.h"

#include <functional>

namespace {

using namespace std::chrono_literals;

class MonitoringTest : public ModelTest {
protected:
    qsizetype readings() const { return doubles.log->events().count(QStringLiteral("storage")); }
    // Both loops asleep on the clock.
    bool loopsAsleep() { return QTest::qWaitFor([&] { return doubles.clock->sleeperCount() == 2; }, 10000); }
    // Lets queued work run; nothing should follow from it.
    static void settle() { QTest::qWait(150); }

    const WatchedFolder& onlyFolder() const { return model->watchedFolders().front(); }
    bool scannedAt(const QDateTime& time)
    {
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

    doubles.clock->advance(299s);
    settle();
    EXPECT_EQ(readings(), 0);
    doubles.clock->advance(1s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings() == 1; }, 5000));
    ASSERT_TRUE(loopsAsleep());

    model->pauseMonitoring();
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings() == 2; }, 5000));
    EXPECT_FALSE(model->isMonitoring());
    EXPECT_TRUE(doubles.settings->monitoringEnabled());
    EXPECT_EQ(doubles.clock->sleeperCount(), 0);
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
    ASSERT_EQ(onlyFolder().lastScanAt, added);

    model->startMonitoring();
    ASSERT_TRUE(loopsAsleep());
    doubles.clock->advance(59min);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings() == 1; }, 5000));
    ASSERT_TRUE(loopsAsleep());
    EXPECT_EQ(onlyFolder().lastScanAt, added);

    // Read again after this pass: the next one waits two hours.
    doubles.settings->setReconcileIntervalHours(2);
    doubles.clock->advance(1min);
    ASSERT_TRUE(scannedAt(added.addSecs(3600)));
    ASSERT_TRUE(loopsAsleep());

    doubles.clock->advance(119min);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readings() >= 2; }, 5000));
    ASSERT_TRUE(loopsAsleep());
    settle();
    EXPECT_EQ(onlyFolder().lastScanAt, added.addSecs(3600));
    doubles.clock->advance(1min);
    ASSERT_TRUE(scannedAt(added.addSecs(3 * 3600)));
    ASSERT_TRUE(loopsAsleep());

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
    ASSERT_TRUE(model->monitoringArea().isWatching());
    const QDateTime added = doubles.clock->now();
    const qint64 sizeBefore = onlyFolder().lastKnownSizeBytes.value_or(-1);
    QList<QSet<QString>> flushes;
    QObject::connect(&model->monitoringArea(), &MonitoringModel::pathsInvalidated,
                     [&](const QSet<QString>& paths) { flushes.append(paths); });

    // Writes files until the change has reached the debouncer, which then waits for the batch to
    // settle beside whatever else sleeps on the clock.
    int written = 0;
    const auto changeUntilSettling = [&](const QByteArray& contents) {
        const int asleep = doubles.clock->sleeperCount();
        return QTest::qWaitFor([&] {
            folder.write(QStringLiteral("change-%1.bin").arg(++written), contents);
            return QTest::qWaitFor([&] { return doubles.clock->sleeperCount() == asleep + 1; }, 300);
        }, 20000);
    };

    // Sized ten minutes ago, with the default interval of thirty minutes: no sizing.
    doubles.clock->advance(10min);
    ASSERT_TRUE(changeUntilSettling("y"));
    doubles.clock->advance(10s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !flushes.isEmpty(); }, 5000));
    EXPECT_TRUE(flushes.front().contains(folder.path()));
    settle();
    EXPECT_TRUE(model->scanningFolderIDs().isEmpty());
    EXPECT_EQ(onlyFolder().lastScanAt, added);
    // ... but one for when the interval ends, waiting on the clock.
    EXPECT_TRUE(model->watchedFoldersArea().hasDeferredRescan(onlyFolder().id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return doubles.clock->sleeperCount() == 1; }, 5000));

    // With an interval of five minutes the next change is sized afresh, past the scanner's cache.
    doubles.settings->setRescanIntervalMinutes(5);
    ASSERT_TRUE(changeUntilSettling(QByteArray(1 << 20, 'z')));
    doubles.clock->advance(10s);
    ASSERT_TRUE(scannedAt(doubles.clock->now()));
    EXPECT_GE(onlyFolder().lastKnownSizeBytes.value_or(0), sizeBefore + (1 << 20));
    // That sizing took the place of the one waiting for the end of the first interval.
    EXPECT_FALSE(model->watchedFoldersArea().hasDeferredRescan(onlyFolder().id));
}

TEST_F(MonitoringTest, AChangeWithinTheRescanIntervalIsSizedOnceWhenTheIntervalEnds)
{
    // Ten minutes after the folder was sized, a megabyte is written there and the change reported;
    // then this happens before the thirty-minute interval ends.
    struct Case {
        const char* name;
        std::function<void(const WatchedFolder&)> meanwhile;
        // When the folder was last sized, in minutes after it was added: just before the interval
        // ends, and once it has ended.
        int sizedBeforeTheEnd;
        int sizedAtTheEnd;
    };
    const QList<Case> cases = {
        {"nothing more", [](const WatchedFolder&) {}, 0, 30},
        {"another change, still one rescan",
         [&](const WatchedFolder& folder) {
             doubles.clock->advance(5min);
             ASSERT_TRUE(await(model->watchedFoldersArea().handleInvalidatedPaths({folder.path + QStringLiteral("/sub")})));
             settle();
             EXPECT_EQ(doubles.clock->sleeperCount(), 1);
         },
         0, 30},
        {"monitoring paused", [&](const WatchedFolder&) { model->pauseMonitoring(); }, 0, 0},
        {"sized by hand first",
         [&](const WatchedFolder& folder) {
             doubles.clock->advance(10min);
             ASSERT_TRUE(await(model->scan(folder.id.toString(QUuid::WithoutBraces), true)));
         },
         20, 20},
    };
    // Changes reach the model only as the test reports them.
    doubles.settings->setMonitoringEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        folder.write("notes.txt", "x");
        makeModel();
        ASSERT_TRUE(await(model->addWatchedFolder(folder.path())));
        const QDateTime added = doubles.clock->now();
        const auto current = [&] {
            for (const WatchedFolder& watched : model->watchedFolders()) {
                if (watched.path == folder.path())
                    return watched;
            }
            return WatchedFolder{};
        };
        const qint64 sizeBefore = current().lastKnownSizeBytes.value_or(-1);
        const auto sizedAt = [&](int minutes) {
            return QTest::qWaitFor([&] { return current().lastScanAt == added.addSecs(minutes * 60) && model->scanningFolderIDs().isEmpty(); },
                                   5000);
        };

        doubles.clock->advance(10min);
        folder.write("large.bin", QByteArray(1 << 20, 'z'));
        ASSERT_TRUE(await(model->watchedFoldersArea().handleInvalidatedPaths({folder.path()})));
        settle();
        ASSERT_EQ(current().lastScanAt, added);
        ASSERT_TRUE(QTest::qWaitFor([&] { return doubles.clock->sleeperCount() == 1; }, 5000));

        c.meanwhile(current());
        doubles.clock->set(added.addSecs(30 * 60 - 1));
        settle();
        ASSERT_TRUE(sizedAt(c.sizedBeforeTheEnd));
        doubles.clock->set(added.addSecs(30 * 60));
        settle();
        ASSERT_TRUE(sizedAt(c.sizedAtTheEnd));
        EXPECT_EQ(current().lastKnownSizeBytes.value_or(0) >= sizeBefore + (1 << 20), c.sizedAtTheEnd > 0);
        EXPECT_FALSE(model->watchedFoldersArea().hasDeferredRescan(current().id));
        EXPECT_EQ(doubles.clock->sleeperCount(), 0);
    }
}

TEST_F(MonitoringTest, WatchingFollowsTheEnabledFoldersAndTheSetting)
{
    TemporaryFolder folder;
    makeModel();
    ASSERT_TRUE(await(model->addWatchedFolder(folder.path())));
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
    for (const WatchedFolder& watched : QList<WatchedFolder>(model->watchedFolders()))
        ASSERT_TRUE(await(model->removeWatchedFolder(watched.id.toString(QUuid::WithoutBraces))));
    EXPECT_FALSE(model->monitoringArea().isWatching());
}

} // namespace
