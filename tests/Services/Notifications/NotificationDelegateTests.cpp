/*
 * Tests how notification responses become commands, both by calling NotificationCenterDelegate
 * directly and end to end over a private D-Bus with a fake notification server. Recording fakes
 * stand in for the model, the application, the revealer and the folder opener; each keeps what it
 * was asked to do so tests can compare it afterwards. The fixture tests check which server signals
 * are acted on: only those from the server that currently owns the name, and only for
 * notifications this process posted and has not seen closed. FileManagerRevealer is tested against
 * a FileManager1 service run on its own thread, and against its fallback to opening the parent
 * folder.
 */
#include "Services/Notifications/DesktopNotificationCenter.h"
#include "Services/Notifications/FileManagerRevealer.h"
#include "Services/Notifications/NotificationCenterDelegate.h"
#include "Services/Notifications/SystemNotificationService.h"
#include "Support/FakeNotificationServer.h"
#include "Support/PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// Keeps every snooze length in call order, so one vector comparison checks both which snoozes
// happened and their order.
struct RecordingModel final : IncidentHandling {
    std::vector<qint64> snoozes;
    int ignores = 0;
    void snoozeIncident(qint64 hours) override { snoozes.push_back(hours); }
    void ignoreCurrentIncident() override { ++ignores; }
};

struct RecordingApplication final : ApplicationActivating {
    int activations = 0;
    void activateApp() override { ++activations; }
};

struct RecordingRevealer final : FileRevealing {
    QStringList revealed;
    void reveal(const QString& path) override { revealed.append(path); }
};

// Calls done before openFolder returns, with failure as set by the test; leaving failure empty
// reports success.
struct RecordingFolderOpener final : FolderOpening {
    QStringList opened;
    // Set: no application opens folders, and this is what the opener said.
    std::optional<QString> failure;
    void openFolder(const QString& path, Done done) override
    {
        opened.append(path);
        done(failure);
    }
};

// The test keeps its own shared_ptrs to the parts the delegate was built with, so it can inspect
// them or drop them while the delegate lives on.
struct DelegateParts {
    std::shared_ptr<RecordingModel> model = std::make_shared<RecordingModel>();
    std::shared_ptr<RecordingApplication> application = std::make_shared<RecordingApplication>();
    std::shared_ptr<RecordingRevealer> revealer = std::make_shared<RecordingRevealer>();
    std::shared_ptr<NotificationCenterDelegate> delegate
        = std::make_shared<NotificationCenterDelegate>(model, application, revealer);
};

// Worked result: snooze.hour adds 1 and snooze.day adds 24, giving {1, 24}; review and default
// each activate the app, giving 2; only the openFolder whose userInfo has "path" reveals anything;
// the unknown and empty identifiers change nothing.
TEST(NotificationCenterDelegate, EachButtonBecomesItsCommand)
{
    DelegateParts parts;
    const QMap<QString, QString> folder{{"path", "/home/me/Projects"}};
    const std::vector<std::pair<QString, QMap<QString, QString>>> responses{
        {"action.snooze.hour", {}},
        {"action.snooze.day", folder}, // acts on the storage incident from a folder notification too
        {"action.ignore", {}},
        {"action.review", {}},
        {"default", {}},
        {"action.openFolder", folder},
        {"action.openFolder", {}},                  // without a path: nothing
        {"action.openFolder", {{"folder", "/x"}}},  // only "path" names the folder
        {"action.unknown", folder},
        {"", folder},
    };
    for (const auto& [identifier, userInfo] : responses)
        parts.delegate->didReceive({identifier, userInfo});

    EXPECT_EQ(parts.model->snoozes, (std::vector<qint64>{1, 24}));
    EXPECT_EQ(parts.model->ignores, 1);
    EXPECT_EQ(parts.application->activations, 2);
    EXPECT_EQ(parts.revealer->revealed, QStringList{"/home/me/Projects"});
}

// Once the test's handle to the model is dropped, the test expects every response to be dropped,
// including review, default and openFolder, which do not touch the model.
TEST(NotificationCenterDelegate, IgnoresEverythingOnceTheModelIsGone)
{
    DelegateParts parts;
    parts.model.reset();
    for (const auto* identifier : {"action.snooze.hour", "action.ignore", "action.review", "default", "action.openFolder"})
        parts.delegate->didReceive({identifier, {{"path", "/tmp"}}});
    EXPECT_EQ(parts.application->activations, 0);
    EXPECT_TRUE(parts.revealer->revealed.isEmpty());
}

class NotificationResponseTest : public ::testing::Test {
protected:
    // The order matters: the server must be serving before the center connects, the categories
    // must be registered before anything is posted, and the delegate attaches last.
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        server = std::make_unique<FakeNotificationServer>(bus.address());
        ASSERT_TRUE(server->isServing());
        center = std::make_shared<DesktopNotificationCenter>(bus.connect());
        service = std::make_unique<SystemNotificationService>(center);
        service->registerCategories();
        parts.delegate->attach(*center);
    }

    // Returns the id the fake server gave to its most recent Notify call, which is the
    // notification just delivered.
    uint post(NotificationKind kind, const QString& identifier, QMap<QString, QString> userInfo = {})
    {
        EXPECT_TRUE(service->deliver({kind, "Title", "Body", identifier, std::move(userInfo), std::nullopt}));
        return server->notifyCalls().back().id;
    }

    // Responses are handled on this thread once its event loop runs.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }
    // Negative checks have no event to wait for, so they allow a fixed 100 ms for a wrongly
    // handled signal to arrive before asserting nothing happened.
    void settle() { QTest::qWait(100); }

    PrivateBus bus;
    std::unique_ptr<FakeNotificationServer> server;
    std::shared_ptr<DesktopNotificationCenter> center;
    std::unique_ptr<SystemNotificationService> service;
    DelegateParts parts;
};

// A server signal takes the whole path through center and delegate: snooze.hour ends up as
// snoozeIncident(1), and default ends up as one activation.
TEST_F(NotificationResponseTest, ButtonPressOnTheServerReachesTheModel)
{
    const uint storage = post(NotificationKind::storageWarning, "storage.warning");
    server->emitActionInvoked(storage, "action.snooze.hour");
    ASSERT_TRUE(waitFor([&] { return parts.model->snoozes.size() == 1; }));
    EXPECT_EQ(parts.model->snoozes[0], 1);

    server->emitActionInvoked(storage, "default");
    ASSERT_TRUE(waitFor([&] { return parts.application->activations == 1; }));
}

// Posting again with the same identifier reuses the server's id, and the userInfo attached to that
// id is replaced, so the same button now reveals /srv/b.
TEST_F(NotificationResponseTest, FolderPathComesFromWhatWasPosted)
{
    const uint folder = post(NotificationKind::watchedFolderThreshold, "folder.threshold./srv/a", {{"path", "/srv/a"}});
    server->emitActionInvoked(folder, "action.openFolder");
    ASSERT_TRUE(waitFor([&] { return parts.revealer->revealed.size() == 1; }));
    EXPECT_EQ(parts.revealer->revealed[0], "/srv/a");

    // Replacing the notification replaces what its buttons act on.
    const uint replaced = post(NotificationKind::watchedFolderThreshold, "folder.threshold./srv/a", {{"path", "/srv/b"}});
    EXPECT_EQ(replaced, folder);
    server->emitActionInvoked(folder, "action.openFolder");
    ASSERT_TRUE(waitFor([&] { return parts.revealer->revealed.size() == 2; }));
    EXPECT_EQ(parts.revealer->revealed[1], "/srv/b");
}

// The rogue connection is a different bus client from the name owner, so its forged ActionInvoked
// is ignored. The id ours + 100 was never posted, so the real server's signal for it is ignored
// too.
TEST_F(NotificationResponseTest, SignalsFromOthersOrForOtherNotificationsAreIgnored)
{
    const uint ours = post(NotificationKind::storageCritical, "storage.critical", {{"path", "/kept"}});

    // Another client on the bus imitating the server.
    QDBusConnection rogue = bus.connect();
    sendNotificationSignal(rogue, "ActionInvoked", {ours, QStringLiteral("action.ignore")});
    // The real server, about a notification we never posted.
    server->emitActionInvoked(ours + 100, "action.ignore");
    settle();
    EXPECT_EQ(parts.model->ignores, 0);

    // The rogue closing our notification does not make us forget it.
    sendNotificationSignal(rogue, "NotificationClosed", {ours, 2u});
    server->emitActionInvoked(ours, "action.ignore");
    ASSERT_TRUE(waitFor([&] { return parts.model->ignores == 1; }));
}

// After the server reports the notification closed, its actions are ignored. The next post with
// the same identifier asks for no replacement, so replacesId is 0.
TEST_F(NotificationResponseTest, ClosedNotificationIsForgotten)
{
    const uint first = post(NotificationKind::storageWarning, "storage.warning");
    server->emitNotificationClosed(first, 2);
    settle();
    server->emitActionInvoked(first, "action.ignore");
    settle();
    EXPECT_EQ(parts.model->ignores, 0);

    post(NotificationKind::storageWarning, "storage.warning");
    EXPECT_EQ(server->notifyCalls().back().replacesId, 0u);
}

// The new server has a different unique name, so actions for ids from the old owner are ignored,
// and the next post starts fresh rather than replacing.
TEST_F(NotificationResponseTest, NotificationsOfAReplacedServerAreNotTrusted)
{
    const uint old = post(NotificationKind::storageWarning, "storage.warning");
    const QString oldOwner = server->uniqueName();

    // A new server takes over the name; its ids are its own, even when they coincide with ours.
    server.reset();
    server = std::make_unique<FakeNotificationServer>(bus.address());
    ASSERT_TRUE(server->isServing());
    ASSERT_NE(server->uniqueName(), oldOwner);
    server->emitActionInvoked(old, "action.ignore");
    settle();
    EXPECT_EQ(parts.model->ignores, 0);

    const uint fresh = post(NotificationKind::storageWarning, "storage.warning");
    EXPECT_EQ(server->notifyCalls().back().replacesId, 0u);
    server->emitActionInvoked(fresh, "action.ignore");
    ASSERT_TRUE(waitFor([&] { return parts.model->ignores == 1; }));
}

// Once the server releases the well-known name it is no longer the owner, so its signals are not
// acted on.
TEST_F(NotificationResponseTest, ServerThatGaveUpItsNameIsNotListenedTo)
{
    const uint ours = post(NotificationKind::storageWarning, "storage.warning");
    server->releaseName();
    server->emitActionInvoked(ours, "action.snooze.day");
    settle();
    EXPECT_TRUE(parts.model->snoozes.empty());
}

// weak expiring right after the test's reset shows that attaching did not give the center
// ownership of the delegate. The later signal then reaches no one.
TEST_F(NotificationResponseTest, CenterDropsItsDelegateWithTheOwner)
{
    const uint ours = post(NotificationKind::storageWarning, "storage.warning");
    const std::weak_ptr<NotificationCenterDelegate> weak = parts.delegate;
    parts.delegate.reset();
    EXPECT_TRUE(weak.expired());
    server->emitActionInvoked(ours, "action.snooze.day");
    settle();
    EXPECT_TRUE(parts.model->snoozes.empty());
}

// A file manager service for tests, served from its own thread.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Slots run on the service thread while the test reads calls from the main thread, so both
    // sides lock this mutex.
    std::mutex mutex;
    std::vector<std::pair<QStringList, QString>> calls;

public slots:
    // Exported through ExportAllSlots as the ShowItems method of org.freedesktop.FileManager1, and
    // it records the URIs and startup id.
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        std::lock_guard lock(mutex);
        calls.emplace_back(uris, startupId);
    }
};

class FileManagerRevealerTest : public ::testing::Test {
protected:
    // The worker thread creates its own named connection and keeps the object on its stack. The
    // promise blocks the test until both registrations have succeeded or failed. fileManager
    // points at the object only while that thread's event loop runs.
    void serveFileManager()
    {
        std::promise<bool> ready;
        auto served = ready.get_future();
        thread.reset(QThread::create([&] {
            QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "file-manager");
            FakeFileManager object;
            fileManager = &object;
            ready.set_value(connection.registerObject(FileManagerRevealer::objectPath, &object, QDBusConnection::ExportAllSlots)
                && connection.registerService(FileManagerRevealer::serviceName));
            QEventLoop loop;
            loop.exec();
            fileManager = nullptr;
            connection.unregisterObject(FileManagerRevealer::objectPath);
        }));
        thread->start();
        ASSERT_TRUE(served.get());
    }

    // Quitting and waiting first ends the loop and unregisters the object; only then is the named
    // connection removed.
    void TearDown() override
    {
        if (thread) {
            thread->quit();
            thread->wait();
            QDBusConnection::disconnectFromBus("file-manager");
        }
    }

    PrivateBus bus;
    std::unique_ptr<QThread> thread;
    FakeFileManager* fileManager = nullptr;
    std::shared_ptr<RecordingFolderOpener> opener = std::make_shared<RecordingFolderOpener>();
};

// The folder path becomes a file URI: the space is percent-encoded as %20 and the trailing slash
// is dropped. The extra 50 ms checks that a successful call never falls back to the opener.
TEST_F(FileManagerRevealerTest, AsksTheFileManagerToSelectTheFolder)
{
    ASSERT_TRUE(bus.isRunning());
    serveFileManager();
    FileManagerRevealer revealer(bus.connect(), opener);
    revealer.reveal("/home/me/My Projects/app/");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard lock(fileManager->mutex);
        return !fileManager->calls.empty();
    }, 5000));
    std::lock_guard lock(fileManager->mutex);
    EXPECT_EQ(fileManager->calls[0].first, QStringList{"file:///home/me/My%20Projects/app"});
    QTest::qWait(50);
    EXPECT_TRUE(opener->opened.isEmpty());
}

// Both paths go out in a single ShowItems call. The ".." is resolved, so
// /vault/A/notes/../keys.pem becomes /vault/A/keys.pem.
TEST_F(FileManagerRevealerTest, SeveralItemsGoInOneRequest)
{
    ASSERT_TRUE(bus.isRunning());
    serveFileManager();
    FileManagerRevealer revealer(bus.connect(), opener);
    revealer.revealAll({"/vault/A/.env", "/vault/A/notes/../keys.pem"});
    ASSERT_TRUE(QTest::qWaitFor([&] {
        std::lock_guard lock(fileManager->mutex);
        return !fileManager->calls.empty();
    }, 5000));
    QTest::qWait(50);
    std::lock_guard lock(fileManager->mutex);
    ASSERT_EQ(fileManager->calls.size(), 1u);
    EXPECT_EQ(fileManager->calls[0].first, (QStringList{"file:///vault/A/.env", "file:///vault/A/keys.pem"}));
}

// No file manager is served here, so the revealer opens the parent folder: /home/me/My
// Projects/app becomes /home/me/My Projects.
TEST_F(FileManagerRevealerTest, WithoutAFileManagerOpensTheParentFolder)
{
    ASSERT_TRUE(bus.isRunning());
    FileManagerRevealer revealer(bus.connect(), opener);
    revealer.reveal("/home/me/My Projects/app");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opener->opened.isEmpty(); }, 5000));
    EXPECT_EQ(opener->opened, QStringList{"/home/me/My Projects"});
}

// When the opener also fails, nothingShown carries the requested path, the parent folder that was
// tried and the opener's message, in that order.
TEST_F(FileManagerRevealerTest, SaysSoWhenNeitherTheFileManagerNorTheFolderOpens)
{
    ASSERT_TRUE(bus.isRunning());
    opener->failure = QStringLiteral("\u201cxdg-open\u201d ended with status 3.");
    FileManagerRevealer revealer(bus.connect(), opener);
    QSignalSpy nothing(&revealer, &FileManagerRevealer::nothingShown);
    revealer.reveal("/home/me/My Projects/app");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !nothing.isEmpty(); }, 5000));
    EXPECT_EQ(nothing[0][0].toString(), QStringLiteral("/home/me/My Projects/app"));
    EXPECT_EQ(nothing[0][1].toString(), QStringLiteral("/home/me/My Projects"));
    EXPECT_EQ(nothing[0][2].toString(), *opener->failure);
    EXPECT_EQ(opener->opened, QStringList{"/home/me/My Projects"});
}

} // namespace

#include "NotificationDelegateTests.moc"

namespace {

// current() returns the same center from a worker thread as from the main thread, and that center
// lives on the application thread. The argument-free attach and the default-constructed service
// both use it, so registering leaves exactly NotificationCategory::all().
TEST(DesktopNotificationCenter, ProcessCenterIsOneAndLivesOnTheApplicationThread)
{
    std::shared_ptr<DesktopNotificationCenter> fromWorker;
    std::thread([&] { fromWorker = DesktopNotificationCenter::current(); }).join();
    EXPECT_EQ(fromWorker, DesktopNotificationCenter::current());
    EXPECT_EQ(fromWorker->thread(), QCoreApplication::instance()->thread());

    auto parts = std::make_shared<DelegateParts>();
    parts->delegate->attach();
    SystemNotificationService service;
    service.registerCategories();
    EXPECT_EQ(DesktopNotificationCenter::current()->categories(), NotificationCategory::all());
}

} // namespace
