/*
 * Drives AppModel's storage incidents and notifications through ModelTest's doubles. The fixture
 * fixes a US English locale so formatted byte counts in bodies compare exactly. It sets absolute
 * thresholds (warning under 50 GB, critical under 20 GB), turns notifications on and builds the
 * model. read() feeds one capacity snapshot and refreshes, and shown() lists the identifiers the
 * notification double has displayed. The tests walk incidents through escalation, snoozes,
 * ignoring and recovery, check delivery failures and preview samples, and check that failed
 * capacity reads and login-item changes are logged without changing other state.
 */
#include "ApplicationModel/ModelTesting.h"
#include "Support/ByteUnits.h"
#include "Support/LogCapture.h"

#include <QLocale>

namespace {

using namespace std::chrono_literals;

// A login-item double that reports itself disabled and fails every setEnabled call with a
// LoginItem PlatformError, so the model's failure path can be exercised.
class FailingLoginItems final : public LaunchAtLoginManaging {
public:
    bool isEnabled() const override { return false; }
    Result<void> setEnabled(bool) override
    {
        return std::unexpected(Failure(PlatformError{PlatformError::Domain::LoginItem, 0, QStringLiteral("No autostart folder.")}));
    }
};

class StorageNotificationsTest : public ModelTest {
protected:
    void SetUp() override
    {
        // Bodies such as "40 GB free on Disk." depend on the locale; TearDown puts the system
        // locale back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        doubles.settings->setThresholdMode(ThresholdMode::absolute);
        doubles.settings->setWarningAbsoluteBytes(50 * GB);
        doubles.settings->setCriticalAbsoluteBytes(20 * GB);
        doubles.settings->setNotificationsEnabled(true);
        makeModel();
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // One reading of a 500 GB volume (so a margin of 10 GB) with `available` free.
    void read(qint64 available)
    {
        doubles.capacity->setResult(doubles.snapshot(available, 500 * GB));
        // An ASSERT inside a helper only returns from the helper, so a failed refresh is recorded
        // but the calling test keeps going.
        ASSERT_TRUE(await(model->refreshStorage()));
        QTest::qWait(20); // a delivery the reading started reaches the service
    }
    QStringList shown() const
    {
        QStringList identifiers;
        for (const auto& request : doubles.notifications->inner.shownRequests())
            identifiers.append(request.identifier);
        return identifiers;
    }
    bool waitForShown(qsizetype count)
    {
        // Waits up to 5 s for exactly `count` requests; a count that overshoots also ends in false
        // after the timeout.
        return QTest::qWaitFor([&] { return shown().size() == count; }, 5000);
    }
};

TEST_F(StorageNotificationsTest, IncidentFromWarningToCriticalThroughSnoozesIgnoreAndRecovery)
{
    LogCapture log("com.tallowmere.app.storage");
    // 100 GB is above the 50 GB warning, so the incident starts at normal; 40 GB then escalates it
    // to warning.
    read(100 * GB);
    read(40 * GB);
    ASSERT_TRUE(waitForShown(1));
    const auto warning = doubles.notifications->inner.shownRequests().back();
    EXPECT_EQ(warning, (NotificationRequestPayload{NotificationKind::storageWarning, "Storage running low",
                           "40 GB free on Disk. 0 bytes looks reclaimable.", "storage.warning", {}, std::nullopt}));

    // A snooze holds back warnings only: the fall to critical is still told.
    model->snoozeIncident(1);
    // 15 GB is below the 20 GB critical threshold, so this is an escalation the one-hour snooze
    // does not hold back.
    read(15 * GB);
    ASSERT_TRUE(waitForShown(2));
    EXPECT_EQ(doubles.notifications->inner.shownRequests().back().title, "Storage critically low");
    EXPECT_EQ(shown().back(), "storage.critical");

    // Back above critical but within the margin: still critical; past the margin: normal again.
    read(25 * GB);
    read(65 * GB);
    EXPECT_EQ(model->incident().activeLevel, StorageLevel::normal);

    // Snoozed for a day: the next warning is held back for the day.
    model->snoozeIncident(24);
    // After 23 of the 24 hours the snooze still holds, so the 40 GB reading below adds no third
    // request.
    doubles.clock->advance(23h);
    read(40 * GB);
    read(65 * GB);
    // Snoozed for an hour, which has passed: the warning is told again.
    model->snoozeIncident(1);
    doubles.clock->advance(61min);
    read(40 * GB);
    // 61 minutes is past the one-hour snooze, so this warning is the third request shown.
    ASSERT_TRUE(waitForShown(3));

    // Ignored: nothing more of this incident, until it ends.
    model->ignoreCurrentIncident();
    // 55 GB is inside the warning margin (50 to 60), so the ignored incident goes on and 40 GB
    // shows nothing.
    read(55 * GB);
    read(40 * GB);
    EXPECT_EQ(shown().size(), 3);
    // 61 GB is past 60, which ends the ignored incident; the next 40 GB reading opens a new one
    // that is shown.
    read(61 * GB);
    read(40 * GB);
    ASSERT_TRUE(waitForShown(4));
    EXPECT_EQ(shown(), (QStringList{"storage.warning", "storage.critical", "storage.warning", "storage.warning"}));
    EXPECT_EQ(log.messages().count("Storage incident escalated to warning"), 3);
    EXPECT_EQ(log.messages().count("Storage incident escalated to critical"), 1);
}

TEST_F(StorageNotificationsTest, IncidentAdvancesWithNotificationsOffAndFailedDeliveriesAreKept)
{
    {
        LogCapture storageLog("com.tallowmere.app.storage");
        doubles.settings->setNotificationsEnabled(false);
        // With notifications off the level still moves to warning and the escalation is still
        // logged.
        read(40 * GB);
        EXPECT_EQ(model->incident().activeLevel, StorageLevel::warning);
        EXPECT_TRUE(storageLog.messages().contains("Storage incident escalated to warning"));
    }
    doubles.settings->setNotificationsEnabled(true);
    // 45 GB stays within the warning incident already reached, so turning notifications back on
    // sends nothing late.
    read(45 * GB);
    EXPECT_TRUE(shown().isEmpty());

    LogCapture notificationLog("com.tallowmere.app.notifications");
    doubles.notifications->inner.setAuthorizationStatus(NotificationAuthorizationStatus::denied);
    // 10 GB escalates to critical, but the double refuses delivery because authorization is
    // denied; the model records the error text and the denied flag.
    read(10 * GB);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->notificationAuthorizationDenied(); }, 5000));
    EXPECT_EQ(model->lastNotificationError(), "Notifications are turned off for Tallowmere.");
    EXPECT_EQ(notificationLog.messages(QtCriticalMsg), QStringList{"Delivery failed: Notifications are turned off for Tallowmere."});
    EXPECT_TRUE(shown().isEmpty());

    // Never asked: the question comes first, then the buttons, then the delivery.
    doubles.notifications->inner.setAuthorizationStatus(NotificationAuthorizationStatus::notDetermined);
    // With the status undetermined, the preview asks for permission first; an empty result goes
    // with the denied flag and error being cleared below.
    auto sent = model->sendPreviewNotification(NotificationKind::cleanupFailed, 0);
    ASSERT_TRUE(await(sent));
    EXPECT_EQ(sent.result(), std::nullopt);
    EXPECT_FALSE(model->notificationAuthorizationDenied());
    EXPECT_EQ(model->lastNotificationError(), std::nullopt);
}

TEST_F(StorageNotificationsTest, SamplesCarryLiveValuesAndTheirDelayAndTheCenterCountsWhatIsShown)
{
    doubles.settings->setNotificationsEnabled(false); // samples are sent all the same
    ASSERT_TRUE(await(model->sendPreviewNotification(NotificationKind::storageCritical, 0.5)));
    auto request = doubles.notifications->inner.shownRequests().back();
    // Before any reading the critical sample uses fixed sample values, and the delay is passed
    // through unchanged.
    EXPECT_EQ(request.body, "12.4 GB free on /. 3.22 GB looks reclaimable.");
    EXPECT_EQ(request.delay, 0.5);

    read(100 * GB);
    ASSERT_TRUE(await(model->sendPreviewNotification(NotificationKind::storageWarning, 0)));
    request = doubles.notifications->inner.shownRequests().back();
    // After a real reading the sample shows the live free space and volume name.
    EXPECT_EQ(request.body, "100 GB free on Disk. 3.22 GB looks reclaimable.");
    EXPECT_EQ(request.delay, 0.0);

    ASSERT_TRUE(await(model->sendPreviewNotification(NotificationKind::storageWarning, 0)));
    // A 30-second delay keeps the growth sample pending rather than delivered, so it appears only
    // among the pending identifiers.
    ASSERT_TRUE(await(model->sendPreviewNotification(NotificationKind::growthAnomaly, 30)));
    auto count = model->deliveredNotificationCount();
    ASSERT_TRUE(await(count));
    EXPECT_EQ(count.result(), 2); // the critical sample and the warning sent twice under one identifier
    auto pending = model->pendingNotificationIdentifiers();
    ASSERT_TRUE(await(pending));
    EXPECT_EQ(pending.result(), QStringList{"folder.growth.preview"});
    model->clearDeliveredNotifications();
    // Clearing goes through the service, so the test waits for the double's delivered count to
    // reach zero.
    ASSERT_TRUE(QTest::qWaitFor([&] { return doubles.notifications->inner.deliveredCount() == 0; }, 5000));
}

TEST_F(StorageNotificationsTest, FailedCapacityReadsAndLoginItemChangesAreLoggedAndChangeNothingElse)
{
    read(100 * GB);
    // The history is kept so the test can show that the failed read below adds nothing to it.
    const auto history = model->storageHistory();
    {
        LogCapture log("com.tallowmere.app.storage");
        doubles.capacity->setResult(std::unexpected(Failure(PlatformError::fileSystem(QStringLiteral("The volume is gone.")))));
        // An hour later, a successful read would have added a new history point.
        doubles.clock->advance(1h);
        // The refresh future still resolves after a failed read; the failure shows only in the log
        // and in lastStorageError.
        ASSERT_TRUE(await(model->refreshStorage()));
        EXPECT_EQ(log.messages(QtCriticalMsg), QStringList{"Capacity read failed: The volume is gone."});
    }
    EXPECT_EQ(model->lastStorageError(), "The volume is gone.");
    ASSERT_TRUE(model->storage());
    // The last good reading stays the current one.
    EXPECT_EQ(model->storage()->availableCapacity, 100 * GB);
    EXPECT_EQ(model->storageHistory(), history);

    auto services = doubles.services();
    services.launchAtLogin = std::make_shared<FailingLoginItems>();
    // The new model shares the same doubles, so the settings checked below are the ones it would
    // have written.
    model = std::make_unique<AppModel>(services);
    LogCapture log("com.tallowmere.app.app");
    ASSERT_TRUE(await(model->setLaunchAtLogin(true)));
    EXPECT_EQ(log.messages(QtCriticalMsg), QStringList{"Launch at login failed: No autostart folder."});
    // A failed login-item change leaves the stored launch-at-login setting off.
    EXPECT_FALSE(doubles.settings->launchAtLogin());
}

} // namespace
