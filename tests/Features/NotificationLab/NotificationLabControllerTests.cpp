/*
 * Tests the notification lab controller against a model built from test doubles. These include a
 * fake clock, settings, and a notification double whose `inner` in-memory service stands in for
 * the server. The fixture attaches the lab to a fresh model and drives the countdown by advancing
 * the fake clock and then calling `tick`. It also reads the double's query log incrementally, so
 * each check sees only the queries made since the last read. Most waits spin the event loop for up
 * to five seconds because the lab's reads and sends answer asynchronously. The last test swaps in
 * the desktop service over a private bus to check replacement on a real notification server.
 */
#include "ApplicationModel/ModelTesting.h"

#include "Features/NotificationLab/NotificationLabController.h"
#include "Features/NotificationLab/NotificationLabText.h"
#include "Services/Notifications/DesktopNotificationCenter.h"
#include "Services/Notifications/SystemNotificationService.h"
#include "Support/FakeNotificationServer.h"
#include "Support/PrivateBus.h"

#include <QSignalSpy>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Titles used to build expected last-action and countdown texts; the warning one also matches the
// first preview row's title.
const QString labWarningTitle = QStringLiteral("Warning threshold crossed");
const QString labGrowthTitle = QStringLiteral("Rapid growth anomaly");

// The delays of the requests the double saw, in order.
QList<double> labDelays(const std::vector<NotificationRequestPayload>& requests)
{
    // A request without a delay becomes -1 rather than being skipped, so the list stays the same
    // length and order as `requests`.
    QList<double> delays;
    for (const auto& request : requests)
        delays.append(request.delay.value_or(-1));
    return delays;
}

} // namespace

// Fixture that owns the lab under test; every test calls `makeLab` (or sets the model itself)
// before using `lab`.
class NotificationLabTest : public ModelTest {
protected:
    NotificationLabController& makeLab()
    {
        // The model is built first because the lab reads its status, counts and previews through
        // it.
        makeModel();
        lab.setModel(model.get());
        return lab;
    }

    // Waits until the last action reads `text`.
    bool lastActionBecomes(const QString& text)
    {
        // `qWaitFor` keeps the event loop running until the predicate holds or 5000 ms pass, and
        // returns false on timeout, which callers wrap in ASSERT.
        return QTest::qWaitFor([&] { return lab.lastAction() == text; }, 5000);
    }
    bool readsCounts(int delivered, int pending)
    {
        // Both counts are checked in one predicate, so a moment where only one of them has updated
        // does not pass.
        return QTest::qWaitFor([&] { return lab.deliveredCount() == delivered && lab.pendingCount() == pending; }, 5000);
    }
    void ticksAfter(std::chrono::milliseconds elapsed)
    {
        // Only the fake clock moves, and the lab recomputes its countdown only on `tick`, so each
        // frame is deterministic regardless of real time.
        doubles.clock->advance(elapsed);
        lab.tick();
    }
    // Queries the double saw since the log was last read.
    QStringList queries()
    {
        const QStringList all = doubles.log->events();
        // Only the entries after those already returned are kept. For example, with log
        // [authorization, categories, delivered] and nothing read yet, the result is
        // [authorization, delivered] and the mark becomes 3.
        QStringList seen = all.mid(m_queriesRead);
        m_queriesRead = all.size();
        // Removed after the mark is taken, so dropped entries still count as read.
        seen.removeAll(QStringLiteral("categories"));
        return seen;
    }
    InMemoryNotificationService& server() { return doubles.notifications->inner; }

    NotificationLabController lab;

private:
    // Number of log entries already handed out by `queries`.
    qsizetype m_queriesRead = 0;
};

TEST_F(NotificationLabTest, StatusTextsAndTheBlockingNoticeOnlyWhenDenied)
{
    using enum NotificationAuthorizationStatus;
    // A missing status stands for a status not read yet.
    struct Case {
        std::optional<NotificationAuthorizationStatus> status;
        QString text;
        bool denied;
    };
    const std::vector<Case> cases{
        {std::nullopt, QStringLiteral("Checking\u2026"), false},
        {notDetermined, "Not requested yet", false},
        {denied, "Denied", true},
        {authorized, "Authorized", false},
        {provisional, "Provisional", false},
        {ephemeral, "Ephemeral", false},
        {static_cast<NotificationAuthorizationStatus>(99), "Unknown", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotificationLabText::statusText(c.status), c.text);

    // The desktop answers only authorized or denied; the lab shows what it answers.
    makeLab();
    EXPECT_EQ(lab.statusText(), QStringLiteral("Checking\u2026"));
    EXPECT_EQ(lab.deliveredCount(), 0);
    EXPECT_EQ(lab.pendingCount(), 0);
    EXPECT_FALSE(lab.authorizationDenied());
    for (const auto& c : cases) {
        // Only these two can be set on the double and answered through the lab; the other rows
        // were checked on the text helper alone.
        if (c.status != authorized && c.status != denied)
            continue;
        server().setAuthorizationStatus(*c.status);
        lab.refreshStatus();
        // The refresh answers asynchronously, so the text is awaited rather than read at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return lab.statusText() == c.text; }, 5000));
        EXPECT_EQ(lab.authorizationDenied(), c.denied);
    }
}

TEST_F(NotificationLabTest, DelayChoicesRowsAndSamples)
{
    makeLab();
    QStringList titles;
    QList<double> seconds;
    for (const auto& choice : NotificationLabText::delayChoices()) {
        titles << choice.title;
        seconds << choice.seconds;
    }
    EXPECT_EQ(titles, (QStringList{"Immediately", "3 seconds", "5 seconds", "10 seconds", "30 seconds"}));
    EXPECT_EQ(seconds, (QList<double>{0, 3, 5, 10, 30}));
    // The default picker value is 5 seconds, which the delayed-send test relies on.
    EXPECT_EQ(lab.delaySeconds(), 5.0);

    const QVariantList rows = lab.previews();
    // Six rows, one per notification kind; only rows 0, 3 and 5 are spot-checked here, and row 1
    // below.
    ASSERT_EQ(rows.size(), 6);
    const auto row = [&](int index) { return rows[index].toMap(); };
    EXPECT_EQ(row(0)["section"], "Storage");
    EXPECT_EQ(row(0)["title"], labWarningTitle);
    EXPECT_EQ(row(0)["kind"], "storage.warning");
    // No storage reading yet: the sample's own values.
    EXPECT_EQ(row(0)["sample"],
              QStringLiteral("\u201CStorage running low\u201D \u2014 12.4 GB free on /. 3.22 GB looks reclaimable."));
    EXPECT_EQ(row(0)["actions"], "Actions: Review cleanup, Snooze 1 hour, Snooze 1 day, Ignore this incident");
    EXPECT_EQ(row(3)["section"], "Watched folders");
    EXPECT_EQ(row(3)["detail"], "More than 5 GB or 25% growth inside 24 hours.");
    EXPECT_EQ(row(3)["actions"], "Actions: Open folder, Review cleanup, Snooze 1 day, Ignore this incident");
    EXPECT_EQ(row(5)["section"], "Cleanup");
    EXPECT_EQ(row(5)["title"], "Cleanup failed, work is safe");
    EXPECT_EQ(row(5)["actions"], "Actions: Review cleanup");

    // A new reading redraws the samples.
    QSignalSpy redrawn(&lab, &NotificationLabController::previewsChanged);
    // After this reading, row 1's sample carries the reading's own figure ("100 GB free on Disk")
    // instead of the sample's fixed values.
    doubles.capacity->setResult(doubles.snapshot(100'000'000'000, 500'000'000'000));
    ASSERT_TRUE(await(model->refreshStorage()));
    // At least one redraw is required, since the refresh may change previews more than once.
    EXPECT_GE(redrawn.count(), 1);
    EXPECT_EQ(lab.previews()[1].toMap()["sample"],
              QStringLiteral("\u201CStorage critically low\u201D \u2014 100 GB free on Disk. 3.22 GB looks reclaimable."));
}

TEST_F(NotificationLabTest, CountsAreReadInOrderAndClearingComesFirst)
{
    makeLab();
    lab.setDelaySeconds(0);
    // One notification is delivered now and one waits 30 s, which gives counts of 1 delivered and
    // 1 pending.
    ASSERT_TRUE(await(model->sendPreviewNotification(NotificationKind::cleanupCompleted, 0)));
    ASSERT_TRUE(await(model->sendPreviewNotification(NotificationKind::growthAnomaly, 30)));
    doubles.notifications->logQueries = true;
    // Logging starts only now, and this call discards anything logged earlier, so the next check
    // sees only what `appear` asks.
    queries();

    lab.appear();
    ASSERT_TRUE(readsCounts(1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab.statusText() == "Authorized"; }, 5000));
    EXPECT_EQ(queries(), (QStringList{"authorization", "delivered", "pending"}));

    // Clearing takes the delivered ones away before the counts are read again; scheduled ones stay.
    lab.clearDelivered();
    QStringList seen;
    // `queries` consumes the log, so results are accumulated until at least the four expected
    // entries have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (seen += queries()).size() >= 4; }, 5000));
    EXPECT_EQ(seen, (QStringList{"clear", "authorization", "delivered", "pending"}));
    ASSERT_TRUE(readsCounts(0, 1));
    // Clearing leaves no last-action message.
    EXPECT_TRUE(lab.lastAction().isEmpty());
}

TEST_F(NotificationLabTest, SendingAtOnceReportsTheRefreshedCountWithoutACountdown)
{
    makeLab();
    lab.setDelaySeconds(0);
    // One notification is already open, so the message after this send must report 2.
    ASSERT_TRUE(await(model->sendPreviewNotification(NotificationKind::cleanupFailed, 0)));
    // Sends by kind string; the request identifier checked below is that same string.
    lab.send(QStringLiteral("storage.warning"), labWarningTitle);
    ASSERT_TRUE(lastActionBecomes("Sent Warning threshold crossed. 2 open on the desktop."));
    EXPECT_FALSE(lab.counting());
    EXPECT_EQ(lab.deliveredCount(), 2);
    EXPECT_EQ(server().shownRequests().back().identifier, "storage.warning");
    // A zero delay is passed on as 0.0 rather than left unset.
    EXPECT_EQ(server().shownRequests().back().delay, 0.0);
}

TEST_F(NotificationLabTest, ADelayedSendCountsDownFiresAndEndsHalfASecondLater)
{
    makeLab();
    QSignalSpy counting(&lab, &NotificationLabController::countdownChanged);
    // The default delay of 5 s applies because the picker was not touched.
    lab.send(NotificationKind::growthAnomaly, labGrowthTitle);
    ASSERT_TRUE(lastActionBecomes(QStringLiteral("Rapid growth anomaly scheduled in 5s \u2014 minimise the window to watch it arrive.")));
    ASSERT_TRUE(lab.counting());
    EXPECT_EQ(server().pendingIdentifiers(), QStringList{"folder.growth.preview"});

    struct Frame {
        std::chrono::milliseconds after;
        QString text;
        double progress;
        bool counting;
    };
    // Elapsed time adds up to 0, 2500, 4900, 5000, 5399 and 5499 ms. Progress is elapsed over 5 s
    // (for example 4900/5000 = 0.98). From 5000 ms the text reads fired, and counting holds until
    // 500 ms past due.
    const std::vector<Frame> frames{
        {0ms, "Rapid growth anomaly in 5.0s", 0.0, true},
        {2500ms, "Rapid growth anomaly in 2.5s", 0.5, true},
        {2400ms, "Rapid growth anomaly in 0.1s", 0.98, true},
        {100ms, "Rapid growth anomaly fired", 1.0, true},
        {399ms, "Rapid growth anomaly fired", 1.0, true},
        {100ms, "Rapid growth anomaly fired", 1.0, true},
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.text.toStdString());
        ticksAfter(frame.after);
        EXPECT_EQ(lab.countdownText(), frame.text);
        EXPECT_NEAR(lab.countdownProgress(), frame.progress, 1e-9);
        EXPECT_EQ(lab.counting(), frame.counting);
    }
    // Half a second after it was due the counts are read again and the row goes.
    server().showPending();
    // This brings elapsed time to 5500 ms, exactly half a second after due, which starts the
    // closing read; counting ends once it answers.
    ticksAfter(1ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lab.counting(); }, 5000));
    EXPECT_EQ(lab.deliveredCount(), 1);
    EXPECT_EQ(lab.pendingCount(), 0);
    // Exactly two emissions over the whole run, so the per-tick text and progress changes do not
    // emit `countdownChanged`.
    EXPECT_EQ(counting.count(), 2);
    // Ending the countdown leaves the scheduling message in place.
    EXPECT_EQ(lab.lastAction(), QStringLiteral("Rapid growth anomaly scheduled in 5s \u2014 minimise the window to watch it arrive."));
}

TEST_F(NotificationLabTest, ThePickerMovesTheProgressButNotTheDueTime)
{
    makeLab();
    lab.setDelaySeconds(10);
    lab.send(NotificationKind::storageCritical, QStringLiteral("Critical threshold crossed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab.counting(); }, 5000));
    // Due time captured to show that changing the picker later does not move it.
    const QDateTime due = *lab.countdownEnds();
    ticksAfter(5s);
    // 5 s remain of 10: 1 - 5/10 = 0.5.
    EXPECT_NEAR(lab.countdownProgress(), 0.5, 1e-9);
    lab.setDelaySeconds(30);
    // Progress is recomputed against the new delay with the same 5 s remaining: 1 - 5/30 ≈ 0.833.
    EXPECT_NEAR(lab.countdownProgress(), 1 - 5.0 / 30, 1e-9);
    lab.setDelaySeconds(0); // a second or less counts as one
    // With the delay counted as one second, 1 - 5/1 would be negative, and the value shown is 0.
    EXPECT_EQ(lab.countdownProgress(), 0.0);
    EXPECT_EQ(*lab.countdownEnds(), due);
    EXPECT_EQ(lab.countdownText(), "Critical threshold crossed in 5.0s");
}

TEST_F(NotificationLabTest, CancelWithdrawsEveryScheduledNotification)
{
    makeLab();
    // All six are scheduled at the default 5 s delay, so none is open yet and six are pending.
    lab.sendAllSix();
    ASSERT_TRUE(lastActionBecomes("Sent all six. 0 open on the desktop."));
    ASSERT_TRUE(readsCounts(0, 6));
    ASSERT_TRUE(lab.counting());
    lab.cancelCountdown();
    ASSERT_TRUE(lastActionBecomes("Cancelled before it fired."));
    EXPECT_FALSE(lab.counting());
    ASSERT_TRUE(readsCounts(0, 0));
    EXPECT_TRUE(server().pendingIdentifiers().isEmpty());
}

TEST_F(NotificationLabTest, SendAllSixSchedulesTwoSecondsApartAndReportsTheFirstFailure)
{
    struct Case {
        double delay;
        QList<double> delays;
        QString countdownText;
    };
    // A zero delay puts the first at 1 s; after that the six are spaced 2 s apart from the first.
    const std::vector<Case> cases{
        {0, {1, 3, 5, 7, 9, 11}, "Six notifications fired"},
        {5, {5, 7, 9, 11, 13, 15}, "Six notifications in 5.0s"},
    };
    makeLab();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        // Clears earlier deliveries so each case starts at 0 delivered.
        server().removeAllDelivered();
        // Marks where this case's requests begin in the shown list.
        const auto before = server().shownRequests().size();
        lab.setDelaySeconds(c.delay);
        lab.sendAllSix();
        ASSERT_TRUE(lastActionBecomes("Sent all six. 0 open on the desktop."));
        ASSERT_TRUE(readsCounts(0, 6));
        EXPECT_EQ(server().shownRequests().size(), before); // all six wait
        EXPECT_EQ(lab.countdownText(), c.countdownText);
        // Delivering the six moves them into the shown list, where their requested delays can be
        // read.
        server().showPending();
        const auto shown = server().shownRequests();
        EXPECT_EQ(labDelays({shown.begin() + static_cast<std::ptrdiff_t>(before), shown.end()}), c.delays);
        // Ends this case's countdown and pending list before the next case.
        lab.cancelCountdown();
        ASSERT_TRUE(lastActionBecomes("Cancelled before it fired."));
    }

    // With permission denied, the batch reports the first failure's description and the model
    // records the denial.
    server().setAuthorizationStatus(NotificationAuthorizationStatus::denied);
    lab.sendAllSix();
    const QString refused = Failure(TallowmereError::notificationPermissionDenied()).description();
    ASSERT_TRUE(lastActionBecomes(QStringLiteral("Some failed: ") + refused));
    EXPECT_TRUE(model->notificationAuthorizationDenied());
}

TEST_F(NotificationLabTest, AFailedSendStopsTheRunningCountdownAndLeavesItsNotificationScheduled)
{
    makeLab();
    lab.send(NotificationKind::growthAnomaly, labGrowthTitle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab.counting(); }, 5000));
    // Denying only after the first send leaves that notification scheduled.
    server().setAuthorizationStatus(NotificationAuthorizationStatus::denied);
    lab.send(NotificationKind::storageWarning, labWarningTitle);
    const QString refused = Failure(TallowmereError::notificationPermissionDenied()).description();
    ASSERT_TRUE(lastActionBecomes(QStringLiteral("Warning threshold crossed failed: ") + refused));
    EXPECT_FALSE(lab.counting());
    // The stopped countdown clears its text as well.
    EXPECT_EQ(lab.countdownText(), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab.authorizationDenied(); }, 5000));
    EXPECT_EQ(server().pendingIdentifiers(), QStringList{"folder.growth.preview"});

    // A refused request says so only through the status.
    server().setAuthorizationStatus(NotificationAuthorizationStatus::notDetermined);
    lab.refreshStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab.statusText() == "Not requested yet"; }, 5000));
    // The setting is switched on so the test can check that a refused request turns it off.
    doubles.settings->setNotificationsEnabled(true);
    server().setGrantOnRequest(false);
    lab.requestPermission();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab.statusText() == "Denied"; }, 5000));
    EXPECT_FALSE(doubles.settings->notificationsEnabled());
    // The refusal changes only the status and the setting; the last message is still the earlier
    // failure.
    EXPECT_EQ(lab.lastAction(), QStringLiteral("Warning threshold crossed failed: ") + refused);
}

TEST_F(NotificationLabTest, AReadingOfTheCountsThatAnswersLateLeavesTheNewerCounts)
{
    makeLab();
    lab.refreshStatus();
    ASSERT_TRUE(readsCounts(0, 0));

    // A refresh reads the delivered count before the send below delivers, and answers after it.
    doubles.notifications->holdNextAnswer();
    lab.refreshStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doubles.notifications->answerHeld(); }, 5000));
    lab.setDelaySeconds(0);
    lab.send(NotificationKind::storageCritical, QStringLiteral("Critical threshold crossed"));
    ASSERT_TRUE(lastActionBecomes(QStringLiteral("Sent Critical threshold crossed. 1 open on the desktop.")));
    // The send's own count read has already seen 1 delivered.
    EXPECT_EQ(lab.deliveredCount(), 1);

    doubles.notifications->logQueries = true;
    queries();
    // Releasing the stale answer must not overwrite the newer count of 1.
    doubles.notifications->releaseAnswer();
    // The old refresh goes on to the pending list once its answer has come back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return queries().contains("pending"); }, 5000));
    EXPECT_EQ(lab.deliveredCount(), 1);
    EXPECT_EQ(lab.lastAction(), QStringLiteral("Sent Critical threshold crossed. 1 open on the desktop."));
}

TEST_F(NotificationLabTest, AReadingOfThePermissionThatAnswersLateLeavesTheNewerStatus)
{
    makeLab();
    // A refresh reads "denied", and answers only after a newer one has read "authorized".
    server().setAuthorizationStatus(NotificationAuthorizationStatus::denied);
    // Only the authorization answer of this refresh is held.
    doubles.notifications->holdNextAnswer(RecordingNotificationService::Reading::authorization);
    lab.refreshStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return doubles.notifications->answerHeld(); }, 5000));
    server().setAuthorizationStatus(NotificationAuthorizationStatus::authorized);
    lab.refreshStatus();
    // One delivered-count call shows that the second refresh has passed its authorization read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return doubles.notifications->deliveredCountCalls() == 1; }, 5000));
    EXPECT_EQ(lab.statusText(), QStringLiteral("Authorized"));

    doubles.notifications->releaseAnswer();
    // The old refresh goes on to the delivered count once its answer has come back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return doubles.notifications->deliveredCountCalls() == 2; }, 5000));
    EXPECT_EQ(lab.statusText(), QStringLiteral("Authorized"));
}

TEST_F(NotificationLabTest, AnEndingCountdownLeavesANewerOneStartedWhileItReadTheCounts)
{
    makeLab();
    lab.setDelaySeconds(3);
    lab.send(NotificationKind::growthAnomaly, labGrowthTitle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab.counting(); }, 5000));

    // The first countdown ends; its reading of the counts is held at the delivered count.
    doubles.notifications->holdDeliveredCount(true);
    const int askedBefore = doubles.notifications->deliveredCountCalls();
    // 3500 ms is half a second past the 3 s due time, which starts the closing read.
    ticksAfter(3500ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return doubles.notifications->deliveredCountCalls() > askedBefore; }, 5000));

    // A second send starts a newer countdown meanwhile.
    lab.setDelaySeconds(10);
    lab.send(NotificationKind::storageCritical, QStringLiteral("Critical threshold crossed"));
    ASSERT_TRUE(lastActionBecomes(QStringLiteral("Critical threshold crossed scheduled in 10s \u2014 minimise the window to watch it arrive.")));

    doubles.notifications->logQueries = true;
    queries();
    doubles.notifications->holdDeliveredCount(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return queries().contains("pending"); }, 5000));
    // Neither delayed notification has been shown, so both remain pending.
    ASSERT_TRUE(readsCounts(0, 2));
    // Gives the stale closing read time to wrongly stop the newer countdown before `counting` is
    // checked.
    QTest::qWait(50);
    EXPECT_TRUE(lab.counting());
    // The clock has not moved since the second send, so a fresh tick shows the full 10.0 s.
    ticksAfter(0ms);
    EXPECT_EQ(lab.countdownText(), "Critical threshold crossed in 10.0s");

    // The newer one still ends on its own.
    ticksAfter(10500ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lab.counting(); }, 5000));
}

TEST_F(NotificationLabTest, SameIncidentTwiceShowsOneEvenWhenRefused)
{
    makeLab();
    lab.setDelaySeconds(0);
    lab.sendSameIncidentTwice();
    const QString once = QStringLiteral("Sent twice with one identifier \u2014 1 shown, because the second replaces the first rather than stacking.");
    ASSERT_TRUE(lastActionBecomes(once));
    // Both requests reach the service, but only one stays visible because they share an
    // identifier.
    EXPECT_EQ(server().shownRequests().size(), 2u);
    EXPECT_EQ(server().visibleNotifications().size(), 1u);
    EXPECT_FALSE(lab.counting());

    // Refused: still the same message with the count as it stands; the refusal shows as the status.
    server().setAuthorizationStatus(NotificationAuthorizationStatus::denied);
    // This first replaces the last action, so the wait below proves the message was written again
    // after the refusal.
    lab.sendAllSix(); // leaves a different last action behind first
    ASSERT_TRUE(QTest::qWaitFor([&] { return lab.lastAction().startsWith("Some failed: "); }, 5000));
    lab.sendSameIncidentTwice();
    ASSERT_TRUE(lastActionBecomes(once));
    EXPECT_EQ(lab.statusText(), "Denied");
    EXPECT_TRUE(model->notificationAuthorizationDenied());
}

// Over the desktop service and a notification server of the test's own: the second request
// really replaces the first on the server.
TEST_F(NotificationLabTest, SameIncidentTwiceReplacesOnTheServer)
{
    // The bus and fake server live only in this test; the waits below need both to be running.
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeNotificationServer desktop(bus.address());
    ASSERT_TRUE(desktop.isServing());
    auto center = std::make_shared<DesktopNotificationCenter>(bus.connect(), doubles.clock);
    auto services = doubles.services();
    services.notifications = std::make_shared<SystemNotificationService>(center);
    // Replaces the fixture's model with one whose notifications go through the desktop center,
    // while the other doubles stay as before.
    model = std::make_unique<AppModel>(services);
    lab.setModel(model.get());
    lab.setDelaySeconds(0);

    lab.sendSameIncidentTwice();
    ASSERT_TRUE(lastActionBecomes(QStringLiteral(
        "Sent twice with one identifier \u2014 1 shown, because the second replaces the first rather than stacking.")));
    const auto calls = desktop.notifyCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The first call replaces nothing, and the second names the first one's id, so the server
    // shows a single notification.
    EXPECT_EQ(calls[0].replacesId, 0u);
    EXPECT_NE(calls[1].replacesId, 0u);
    EXPECT_EQ(desktop.shown().size(), 1u);
    EXPECT_EQ(lab.statusText(), "Authorized");
    // The lab is detached before the model it was given is destroyed.
    lab.setModel(nullptr);
    model.reset();
}
