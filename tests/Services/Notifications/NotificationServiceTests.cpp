/*
 * Tests the notification layer end to end. Each fixture test builds a SystemNotificationService
 * over a DesktopNotificationCenter that talks to a FakeNotificationServer on a private bus. It
 * delivers payloads and then reads what the server recorded: notify calls, shown notifications and
 * close calls. A shared ManualClock drives delayed requests, so a test waits until the schedule's
 * thread sleeps before each advance. The vocabulary test checks raw names, categories, button
 * titles and parsing of kinds and actions, and the last test holds the in-memory service to the
 * same permission, replacement and pending rules.
 */
#include "Services/Notifications/DesktopNotificationCenter.h"
#include "Services/Notifications/NotificationAction.h"
#include "Services/Notifications/NotificationCategory.h"
#include "Services/Notifications/NotificationKind.h"
#include "Services/Notifications/SystemNotificationService.h"
#include "Support/FakeNotificationServer.h"
#include "Support/PrivateBus.h"

#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Builds a request whose title and body come from the identifier, so identifier "later" gives
// title "Title of later" and body "Body of later". The fifth field stays empty and the delay
// defaults to none, which the tests below treat as show at once.
NotificationRequestPayload payload(NotificationKind kind, const QString& identifier, std::optional<double> delay = std::nullopt)
{
    return {kind, QStringLiteral("Title of ") + identifier, QStringLiteral("Body of ") + identifier, identifier, {}, delay};
}

// Pairs of action key and title, as the server receives them.
QStringList actionsOf(std::initializer_list<NotificationAction> actions)
{
    // The expected list starts with the default action and an empty title, so even an empty button
    // list yields two entries. Each button then adds its raw key followed by its title.
    QStringList pairs{QStringLiteral("default"), QString()};
    for (const auto action : actions)
        pairs << toRaw(action) << buttonTitle(action);
    return pairs;
}

TEST(NotificationVocabulary, KindsAndActionsKeepTheirNames)
{
    const std::vector<std::tuple<NotificationKind, QString, QString>> kinds{
        {NotificationKind::storageWarning, "storage.warning", "storage"},
        {NotificationKind::storageCritical, "storage.critical", "storage"},
        {NotificationKind::watchedFolderThreshold, "folder.threshold", "folder"},
        {NotificationKind::growthAnomaly, "folder.growth", "folder"},
        {NotificationKind::cleanupCompleted, "cleanup.completed", "cleanup"},
        {NotificationKind::cleanupFailed, "cleanup.failed", "cleanup"},
    };
    // Each kind must map to its raw name and category, and parse back from that raw name.
    for (const auto& [kind, raw, category] : kinds) {
        EXPECT_EQ(toRaw(kind), raw);
        EXPECT_EQ(categoryIdentifier(kind), category);
        EXPECT_EQ(fromRaw<NotificationKind>(raw), kind);
    }

    const std::vector<std::tuple<NotificationAction, QString, QString, bool>> actions{
        {NotificationAction::review, "action.review", "Review cleanup", true},
        {NotificationAction::snoozeHour, "action.snooze.hour", "Snooze 1 hour", false},
        {NotificationAction::snoozeDay, "action.snooze.day", "Snooze 1 day", false},
        {NotificationAction::openFolder, "action.openFolder", "Open folder", true},
        {NotificationAction::ignore, "action.ignore", "Ignore this incident", false},
    };
    // Order is checked as well as contents, so adding or reordering an action changes what this
    // test expects.
    ASSERT_EQ(allNotificationActions().size(), actions.size());
    for (std::size_t index = 0; index < actions.size(); ++index) {
        const auto& [action, raw, title, foreground] = actions[index];
        EXPECT_EQ(allNotificationActions()[index], action);
        EXPECT_EQ(toRaw(action), raw);
        EXPECT_EQ(buttonTitle(action), title);
        // Only review and openFolder bring the app to the foreground.
        EXPECT_EQ(bringsToForeground(action), foreground);
        EXPECT_EQ(fromRaw<NotificationAction>(raw), action);
    }
    EXPECT_EQ(fromRaw<NotificationAction>("action.snooze.day"), NotificationAction::snoozeDay);
    // Parsing is exact: the default action key and a key with different case are not actions, and
    // a category name is not a kind, so each yields nullopt.
    EXPECT_EQ(fromRaw<NotificationAction>(NotificationResponse::defaultActionIdentifier), std::nullopt);
    EXPECT_EQ(fromRaw<NotificationAction>("action.Review"), std::nullopt);
    EXPECT_EQ(fromRaw<NotificationKind>("storage"), std::nullopt);
}

// Each test gets a fresh private bus, a fake server, a center on a new bus connection sharing the
// manual clock, and a service with categories registered, so delivered notifications carry
// buttons.
class NotificationServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        startServer();
        center = std::make_shared<DesktopNotificationCenter>(bus.connect(), clock);
        service = std::make_unique<SystemNotificationService>(center);
        service->registerCategories();
    }

    // Drops any previous server before creating the next, so tests can change capabilities or act
    // out a restarted server. The default server advertises actions and body but not body-markup.
    void startServer(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")})
    {
        server.reset();
        server = std::make_unique<FakeNotificationServer>(bus.address(), std::move(capabilities));
        ASSERT_TRUE(server->isServing());
    }

    // Waits until the schedule's thread sleeps on the clock, so an advance wakes it.
    void waitUntilScheduleSleeps()
    {
        // Polls for up to 5000 ms and fails the test if no thread ever sleeps on the clock.
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock->sleeperCount() > 0; }, 5000));
    }

    PrivateBus bus;
    // Shared by every center built in a test, including those made inside test bodies.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<FakeNotificationServer> server;
    std::shared_ptr<DesktopNotificationCenter> center;
    std::unique_ptr<SystemNotificationService> service;
};

TEST_F(NotificationServiceTest, PostsTextsButtonsAndUrgencyByKind)
{
    struct Case {
        NotificationKind kind;
        QStringList actions;
        uchar urgency;
        QString category;
    };
    using enum NotificationAction;
    // Storage kinds offer hour and day snoozes, folder kinds lead with openFolder, and cleanup
    // kinds offer only review. Only storageCritical gets urgency 2.
    const std::vector<Case> cases{
        {NotificationKind::storageWarning, actionsOf({review, snoozeHour, snoozeDay, ignore}), 1, "x-tallowmere.storage"},
        {NotificationKind::storageCritical, actionsOf({review, snoozeHour, snoozeDay, ignore}), 2, "x-tallowmere.storage"},
        {NotificationKind::watchedFolderThreshold, actionsOf({openFolder, review, snoozeDay, ignore}), 1, "x-tallowmere.folder"},
        {NotificationKind::growthAnomaly, actionsOf({openFolder, review, snoozeDay, ignore}), 1, "x-tallowmere.folder"},
        {NotificationKind::cleanupCompleted, actionsOf({review}), 1, "x-tallowmere.cleanup"},
        {NotificationKind::cleanupFailed, actionsOf({review}), 1, "x-tallowmere.cleanup"},
    };
    for (const auto& testCase : cases) {
        ASSERT_TRUE(service->deliver(payload(testCase.kind, toRaw(testCase.kind))));
        // back() is this iteration's call, since each step of the loop sends exactly one notify.
        const auto sent = server->notifyCalls().back();
        SCOPED_TRACE(toRaw(testCase.kind).toStdString());
        EXPECT_EQ(sent.appName, "Tallowmere");
        EXPECT_EQ(sent.summary, "Title of " + toRaw(testCase.kind));
        EXPECT_EQ(sent.body, "Body of " + toRaw(testCase.kind));
        EXPECT_EQ(sent.actions, testCase.actions);
        EXPECT_EQ(sent.hints.value("urgency").toUInt(), testCase.urgency);
        EXPECT_EQ(sent.hints.value("category").toString(), testCase.category);
        EXPECT_EQ(sent.hints.value("desktop-entry").toString(), "tallowmere");
        // An expireTimeout of -1 leaves expiry to the server, and a replacesId of 0 makes each
        // distinct identifier a new notification.
        EXPECT_EQ(sent.expireTimeout, -1);
        EXPECT_EQ(sent.replacesId, 0u);
    }
    // Six distinct identifiers stay on screen together and nothing is closed.
    EXPECT_EQ(server->shown().size(), cases.size());
    EXPECT_TRUE(server->closeCalls().empty());
}

TEST_F(NotificationServiceTest, ButtonsComeFromTheRegisteredCategories)
{
    // A second center on its own bus connection and the same server, with no categories registered
    // yet.
    auto unregistered = std::make_shared<DesktopNotificationCenter>(bus.connect(), clock);
    SystemNotificationService fresh(unregistered);
    ASSERT_TRUE(fresh.deliver(payload(NotificationKind::storageWarning, "before")));
    // Without registered categories only the default action is sent.
    EXPECT_EQ(server->notifyCalls().back().actions, actionsOf({}));

    fresh.registerCategories();
    // Registering twice does not duplicate: the center holds exactly the three categories.
    fresh.registerCategories();
    EXPECT_EQ(unregistered->categories(), NotificationCategory::all());
    EXPECT_EQ(unregistered->categories().size(), 3u);
    ASSERT_TRUE(fresh.deliver(payload(NotificationKind::cleanupFailed, "after")));
    EXPECT_EQ(server->notifyCalls().back().actions, actionsOf({NotificationAction::review}));
}

TEST_F(NotificationServiceTest, RepeatedIdentifierReplacesAndOthersStack)
{
    ASSERT_TRUE(service->deliver(payload(NotificationKind::storageWarning, "storage.warning")));
    auto second = payload(NotificationKind::storageWarning, "storage.warning");
    second.title = "Second title";
    second.body = "Second body";
    ASSERT_TRUE(service->deliver(second));

    const auto calls = server->notifyCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The second notify passes the first call's server id as replacesId, so the server updates one
    // notification instead of adding another.
    EXPECT_EQ(calls[1].replacesId, calls[0].id);
    const auto shown = server->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.begin()->second.summary, "Second title");
    EXPECT_EQ(shown.begin()->second.body, "Second body");

    ASSERT_TRUE(service->deliver(payload(NotificationKind::cleanupCompleted, "cleanup.completed.A")));
    ASSERT_TRUE(service->deliver(payload(NotificationKind::cleanupCompleted, "cleanup.completed.B")));
    // Distinct identifiers stack: one replaced notification plus two new ones gives three shown.
    EXPECT_EQ(server->shown().size(), 3u);
    EXPECT_EQ(server->notifyCalls().back().replacesId, 0u);
}

TEST_F(NotificationServiceTest, ShortOrMissingDelaysShowAtOnce)
{
    // Missing, sub-second, zero and negative delays all show at once and leave nothing pending.
    // Each delay gets its own identifier, such as now.0.5, or now.99 when the delay is missing, so
    // no case replaces another.
    for (const auto delay : {std::optional<double>{}, std::optional<double>{0.5}, std::optional<double>{0.0}, std::optional<double>{-3.0}}) {
        ASSERT_TRUE(service->deliver(payload(NotificationKind::storageWarning, QStringLiteral("now.%1").arg(delay.value_or(99)), delay)));
        EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
    }
    EXPECT_EQ(server->notifyCalls().size(), 4u);
}

TEST_F(NotificationServiceTest, DelayedNotificationWaitsForItsTime)
{
    ASSERT_TRUE(service->deliver(payload(NotificationKind::growthAnomaly, "later", 5.0)));
    ASSERT_TRUE(service->deliver(payload(NotificationKind::storageWarning, "sooner", 1.0)));
    EXPECT_EQ(service->pendingIdentifiers(), (QStringList{"later", "sooner"}));
    // Both requests wait, and nothing reaches the server before its time.
    EXPECT_TRUE(server->notifyCalls().empty());

    waitUntilScheduleSleeps();
    // 999 ms is one short of sooner's 1.0 s delay, so nothing may be sent yet. The second wait
    // shows the schedule went back to sleep instead of firing.
    clock->advance(999ms);
    waitUntilScheduleSleeps();
    EXPECT_TRUE(server->notifyCalls().empty());
    // The last millisecond brings the total to exactly 1 s, which makes sooner due while later
    // still has 4 s to go.
    clock->advance(1ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->notifyCalls().size() == 1; }, 5000));
    EXPECT_EQ(server->notifyCalls()[0].summary, "Title of sooner");
    EXPECT_EQ(service->pendingIdentifiers(), QStringList{"later"});

    waitUntilScheduleSleeps();
    // The clock now stands at 5 s in all (999 ms + 1 ms + 4 s), which is later's delay.
    clock->advance(4s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->notifyCalls().size() == 2; }, 5000));
    EXPECT_EQ(server->notifyCalls()[1].summary, "Title of later");
    // A delayed notification carries the same buttons as an immediate one of its kind.
    EXPECT_EQ(server->notifyCalls()[1].actions, actionsOf({NotificationAction::openFolder, NotificationAction::review,
                                                    NotificationAction::snoozeDay, NotificationAction::ignore}));
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
}

TEST_F(NotificationServiceTest, CancellingRemovesOnlyWaitingRequests)
{
    ASSERT_TRUE(service->deliver(payload(NotificationKind::storageWarning, "shown")));
    // Three requests 60 s out stay pending while the first one is shown at once.
    for (const auto* identifier : {"a", "b", "c"})
        ASSERT_TRUE(service->deliver(payload(NotificationKind::cleanupCompleted, identifier, 60)));

    // Unknown identifiers are ignored; only the named waiting request is removed.
    service->cancelPending({"b", "unknown"});
    EXPECT_EQ(service->pendingIdentifiers(), (QStringList{"a", "c"}));
    // An empty list cancels every waiting request, not none of them.
    service->cancelPending({});
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());

    // Advancing past every due time and then waiting 50 ms shows that nothing was still scheduled.
    // Cancelling never closed the notification already shown.
    clock->advance(120s);
    QTest::qWait(50);
    EXPECT_EQ(server->notifyCalls().size(), 1u);
    EXPECT_EQ(server->shown().size(), 1u);
    EXPECT_TRUE(server->closeCalls().empty());
}

TEST_F(NotificationServiceTest, RequestUnderAWaitingIdentifierTakesItsPlace)
{
    // A second delayed request under the same identifier replaces the first instead of queuing
    // beside it.
    ASSERT_TRUE(service->deliver(payload(NotificationKind::storageWarning, "same", 10)));
    ASSERT_TRUE(service->deliver(payload(NotificationKind::storageCritical, "same", 20)));
    EXPECT_EQ(service->pendingIdentifiers(), QStringList{"same"});

    // Shown now, it leaves nothing behind to show again later.
    ASSERT_TRUE(service->deliver(payload(NotificationKind::storageCritical, "same")));
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
    // 30 s passes both old delays, yet only the immediate call was ever sent.
    clock->advance(30s);
    QTest::qWait(50);
    EXPECT_EQ(server->notifyCalls().size(), 1u);
}

TEST_F(NotificationServiceTest, BodyIsEscapedOnlyForServersThatReadMarkup)
{
    auto folder = payload(NotificationKind::watchedFolderThreshold, "folder");
    // A body with tags, a quoted attribute and an ampersand, to show what gets escaped.
    folder.body = "<a href=\"x\">Tom & Jerry</a> grew";
    ASSERT_TRUE(service->deliver(folder));
    // The default server lacks body-markup, so the text is sent unchanged.
    EXPECT_EQ(server->notifyCalls().back().body, folder.body);

    startServer({QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")});
    ASSERT_TRUE(service->deliver(folder));
    // With body-markup, <, > and & become entities while quotes stay as they are, and the summary
    // is not escaped.
    EXPECT_EQ(server->notifyCalls().back().body, "&lt;a href=\"x\"&gt;Tom &amp; Jerry&lt;/a&gt; grew");
    EXPECT_EQ(server->notifyCalls().back().summary, folder.title);
}

TEST_F(NotificationServiceTest, WithoutAServerPermissionIsDeniedAndNothingIsQueued)
{
    // While a server answers, permission counts as authorized.
    EXPECT_EQ(service->authorizationStatus(), NotificationAuthorizationStatus::authorized);
    EXPECT_EQ(service->requestAuthorization(), true);

    // Losing the server turns the status to denied. Delivery then fails with permission denied for
    // both an immediate and a 5 s request, and neither is queued.
    server.reset();
    EXPECT_EQ(service->authorizationStatus(), NotificationAuthorizationStatus::denied);
    EXPECT_EQ(service->requestAuthorization(), false);
    for (const auto delay : {std::optional<double>{}, std::optional<double>{5}}) {
        const auto delivered = service->deliver(payload(NotificationKind::storageCritical, "refused", delay));
        ASSERT_FALSE(delivered);
        EXPECT_TRUE(delivered.error().is<TallowmereError::NotificationPermissionDenied>());
        EXPECT_EQ(delivered.error().description(), "Notifications are turned off for Tallowmere.");
    }
    EXPECT_TRUE(service->pendingIdentifiers().isEmpty());
}

TEST_F(NotificationServiceTest, WithoutABusTheRequestItselfFails)
{
    // Connects to a bus path that does not exist, under its own connection name so it can be
    // disconnected at the end.
    SystemNotificationService detached(std::make_shared<DesktopNotificationCenter>(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("tallowmere-no-bus")), clock));
    EXPECT_EQ(detached.authorizationStatus(), NotificationAuthorizationStatus::denied);
    const auto requested = detached.requestAuthorization();
    // With no bus, requestAuthorization returns an error rather than the plain false returned when
    // a bus exists but no server does.
    ASSERT_FALSE(requested);
    EXPECT_TRUE(requested.error().is<TallowmereError::NotificationPermissionDenied>());
    EXPECT_FALSE(detached.deliver(payload(NotificationKind::storageWarning, "x")));
    QDBusConnection::disconnectFromBus(QStringLiteral("tallowmere-no-bus"));
}

TEST_F(NotificationServiceTest, ServerErrorReachesTheCallerUnchanged)
{
    // The fake answers the next notify with this error name and message.
    server->failNotify("org.freedesktop.Notifications.Error.Full", "Too many notifications");
    const auto delivered = service->deliver(payload(NotificationKind::storageWarning, "x"));
    ASSERT_FALSE(delivered);
    // The error carries a platform error in the notifications domain, and the server's message
    // becomes its description.
    ASSERT_NE(delivered.error().platformError(), nullptr);
    EXPECT_EQ(delivered.error().platformError()->domain, PlatformError::Domain::Notifications);
    EXPECT_EQ(delivered.error().description(), "Too many notifications");
}

TEST_F(NotificationServiceTest, DeliveredCountAndRemovalFollowWhatTheServerShows)
{
    // Sent twice under one identifier, a notification is shown once.
    ASSERT_TRUE(service->deliver(payload(NotificationKind::storageWarning, "storage.warning")));
    ASSERT_TRUE(service->deliver(payload(NotificationKind::storageWarning, "storage.warning")));
    EXPECT_EQ(service->deliveredCount(), 1);
    for (const auto* identifier : {"cleanup.A", "cleanup.B"})
        ASSERT_TRUE(service->deliver(payload(NotificationKind::cleanupCompleted, identifier)));
    ASSERT_TRUE(service->deliver(payload(NotificationKind::cleanupFailed, "later", 30)));
    // One replaced notification plus two cleanups makes three; the delayed request is not counted.
    EXPECT_EQ(service->deliveredCount(), 3);
    EXPECT_EQ(server->shown().size(), 3u);

    // Closed by the user on the server: no longer counted, and not closed again.
    const uint closedByUser = server->notifyCalls()[2].id;
    server->emitNotificationClosed(closedByUser, 2);
    // The closed signal arrives asynchronously, so the test polls until the count drops.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->deliveredCount() == 2; }, 5000));

    service->removeAllDelivered();
    auto closed = server->closeCalls();
    std::sort(closed.begin(), closed.end());
    // Only call 0's id, which the replacement kept, and call 3 (cleanup.B) are closed; the id the
    // user closed is not closed again. The close order is not fixed, hence the sort.
    EXPECT_EQ(closed, (std::vector<uint>{server->notifyCalls()[0].id, server->notifyCalls()[3].id}));
    EXPECT_TRUE(server->shown().empty());
    EXPECT_EQ(service->deliveredCount(), 0);
    // Removing delivered notifications leaves the waiting request alone.
    EXPECT_EQ(service->pendingIdentifiers(), QStringList{"later"});

    // Forgotten ids are not replaced: the next notification stands on its own.
    ASSERT_TRUE(service->deliver(payload(NotificationKind::storageWarning, "storage.warning")));
    EXPECT_EQ(server->notifyCalls().back().replacesId, 0u);
    EXPECT_EQ(service->deliveredCount(), 1);
}

TEST_F(NotificationServiceTest, OnlyTheAnsweringServersNotificationsAreCountedAndClosed)
{
    ASSERT_TRUE(service->deliver(payload(NotificationKind::storageWarning, "first")));
    ASSERT_TRUE(service->deliver(payload(NotificationKind::storageCritical, "second")));
    const auto oldIds = server->notifyCalls();

    startServer(); // a new server hands out the same ids again
    ASSERT_TRUE(service->deliver(payload(NotificationKind::cleanupCompleted, "third")));
    ASSERT_EQ(server->notifyCalls().size(), 1u);
    // The new server's first id equals the old first id, yet only the notification from the
    // current server is counted.
    EXPECT_EQ(server->notifyCalls()[0].id, oldIds[0].id);
    EXPECT_EQ(service->deliveredCount(), 1);

    service->removeAllDelivered();
    // Only the new id is closed; the older ids belonged to a server that is gone.
    EXPECT_EQ(server->closeCalls(), std::vector<uint>{server->notifyCalls()[0].id});
    EXPECT_EQ(service->deliveredCount(), 0);

    server.reset();
    // With no server at all the count is zero, and removal has nothing to do.
    EXPECT_EQ(service->deliveredCount(), 0);
    service->removeAllDelivered(); // nothing to ask, nothing fails
}

} // namespace

#include "Services/Notifications/InMemoryNotificationService.h"

namespace {

TEST(InMemoryNotificationService, FollowsTheDesktopRules)
{
    // Starts undetermined. The notDetermined, denied and ephemeral statuses all refuse delivery,
    // while provisional allows it.
    InMemoryNotificationService service(NotificationAuthorizationStatus::notDetermined);
    for (const auto status : {NotificationAuthorizationStatus::notDetermined, NotificationAuthorizationStatus::denied,
             NotificationAuthorizationStatus::ephemeral}) {
        service.setAuthorizationStatus(status);
        EXPECT_TRUE(service.deliver(payload(NotificationKind::storageWarning, "w")).error().is<TallowmereError::NotificationPermissionDenied>());
    }
    service.setAuthorizationStatus(NotificationAuthorizationStatus::provisional);
    EXPECT_TRUE(service.deliver(payload(NotificationKind::storageWarning, "w")));

    // requestAuthorization follows the grant flag, and a refusal sets the status to denied.
    service.setGrantOnRequest(false);
    EXPECT_EQ(service.requestAuthorization(), false);
    EXPECT_EQ(service.authorizationStatus(), NotificationAuthorizationStatus::denied);
    service.setGrantOnRequest(true);
    EXPECT_EQ(service.requestAuthorization(), true);

    // Uses the same identifier w as the provisional delivery, so it replaces that one on screen
    // while both stay in shownRequests.
    auto second = payload(NotificationKind::storageCritical, "w");
    ASSERT_TRUE(service.deliver(second));
    ASSERT_TRUE(service.deliver(payload(NotificationKind::cleanupCompleted, "later", 5)));
    EXPECT_EQ(service.pendingIdentifiers(), QStringList{"later"});
    // shownRequests keeps every request shown, while visibleNotifications keeps only the current
    // one per identifier.
    EXPECT_EQ(service.shownRequests().size(), 2u);
    ASSERT_EQ(service.visibleNotifications().size(), 1u);
    EXPECT_EQ(service.visibleNotifications()[0], second);
    EXPECT_EQ(service.deliveredCount(), 1);
    // showPending shows waiting requests immediately, without a clock.
    service.showPending();
    EXPECT_TRUE(service.pendingIdentifiers().isEmpty());
    EXPECT_EQ(service.visibleNotifications().size(), 2u);
    EXPECT_EQ(service.deliveredCount(), 2);

    ASSERT_TRUE(service.deliver(payload(NotificationKind::cleanupFailed, "pending", 5)));
    // Clears only what is visible: the pending request stays, and shownRequests keeps its three
    // entries.
    service.removeAllDelivered();
    EXPECT_EQ(service.deliveredCount(), 0);
    EXPECT_TRUE(service.visibleNotifications().empty());
    EXPECT_EQ(service.pendingIdentifiers(), QStringList{"pending"});
    EXPECT_EQ(service.shownRequests().size(), 3u);
}

} // namespace
