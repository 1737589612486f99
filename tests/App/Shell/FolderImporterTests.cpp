/*
 * Tests SystemFolderImporter, which asks the desktop portal's file chooser for several folders
 * over D-Bus and falls back to a dialog when the portal cannot choose folders. Each open() returns
 * a request number, and the answer later comes back with that number through foldersChosen or
 * dismissed. A fake portal on a private bus records each OpenFile call and sends its Response
 * signal only when the test calls respond(). The fallback given to the importer is a callback that
 * records the dialog's title and answers at once with a prepared result.
 */
#include "App/FolderDialogChooser.h"
#include "App/SystemFolderImporter.h"
#include "Support/PrivateBus.h"
#include "Support/TemporaryFolder.h"

#include <QAbstractItemView>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

// The desktop portal's file chooser as a test serves it on its own bus: it records each OpenFile
// and answers only when the test says so, on the request path the caller was told.
class FakeFileChooserPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
    Q_PROPERTY(uint version READ version)

public:
    // The fake registers under the portal's well-known service and object path, so the importer
    // finds it just as it would find the real one.
    FakeFileChooserPortal(QDBusConnection connection, uint version) : m_connection(connection), m_version(version)
    {
        m_connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
        m_connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    // Unregistering lets the next case in a loop put up a new portal, or none at all, on the same
    // bus.
    ~FakeFileChooserPortal() override
    {
        m_connection.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_connection.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    }

    uint version() const { return m_version; }

    // openCalls keeps the options of each OpenFile in order, handle is the path of the last
    // request, and failOpen makes the next OpenFile answer with an error.
    QList<QVariantMap> openCalls;
    QString handle;
    bool failOpen = false;

    // The reply goes out as a signal on the request path given to the caller, so respond() must
    // come after OpenFile has set handle.
    void respond(uint response, const QStringList& uris)
    {
        auto signal = QDBusMessage::createSignal(handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << QVariantMap{{QStringLiteral("uris"), uris}};
        m_connection.send(signal);
    }

public slots:
    QDBusObjectPath OpenFile(const QString&, const QString&, const QVariantMap& options)
    {
        openCalls.append(options);
        if (failOpen) {
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("no backend"));
            return {};
        }
        QString sender = message().service();
        // The request path is built from the caller's unique bus name without its leading colon
        // and with dots made underscores, followed by its token; ":1.42" with token "t" gives
        // ".../request/1_42/t".
        sender.remove(0, 1);
        sender.replace(u'.', u'_');
        handle = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + u'/' + options.value("handle_token").toString();
        return QDBusObjectPath(handle);
    }

private:
    QDBusConnection m_connection;
    uint m_version;
};

class SystemFolderImporterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.isRunning()); }

    // An importer on the test's bus whose fallback records that it was asked and answers `fallbackAnswer`.
    std::unique_ptr<SystemFolderImporter> makeImporter()
    {
        return std::make_unique<SystemFolderImporter>(
            bus.connect(), [this](const QString& title, std::function<void(std::optional<QStringList>)> done) {
                fallbackTitles.append(title);
                done(fallbackAnswer);
            });
    }

    PrivateBus bus;
    QStringList fallbackTitles;
    std::optional<QStringList> fallbackAnswer;
};

TEST_F(SystemFolderImporterTest, ThePortalChoosesSeveralFoldersAndAnswersInItsOrder)
{
    FakeFileChooserPortal portal(bus.connect(), 4);
    auto importer = makeImporter();
    QSignalSpy chosen(importer.get(), &FolderImporter::foldersChosen);
    QSignalSpy dismissed(importer.get(), &FolderImporter::dismissed);

    const int request = importer->open();
    // The choice always comes later on the event loop, never from inside open().
    EXPECT_EQ(chosen.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.openCalls.isEmpty(); }, 5000));
    const QVariantMap options = portal.openCalls.constFirst();
    EXPECT_EQ(options.value("directory"), QVariant(true));
    EXPECT_EQ(options.value("multiple"), QVariant(true));

    // The answer mixes file URIs with a non-file one and a percent-encoded space.
    portal.respond(0, {"file:///work/zeta", "file:///work/with%20space", "https://example.com/x", "file:///work/alpha"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 1; }, 5000));
    EXPECT_EQ(chosen.at(0).at(0).toInt(), request);
    // Only file URIs are kept, decoded to local paths and left in the portal's order rather than
    // sorted.
    EXPECT_EQ(chosen.at(0).at(1).toStringList(), (QStringList{"/work/zeta", "/work/with space", "/work/alpha"}));
    EXPECT_EQ(dismissed.count(), 0);
    EXPECT_TRUE(fallbackTitles.isEmpty());
}

TEST_F(SystemFolderImporterTest, CancellingOrAFailedPortalDialogIsADismissalNotAFallback)
{
    // Response code 1 is a cancel and 2 is any other end of the dialog; both count as dismissals.
    for (const uint response : {1u, 2u}) {
        SCOPED_TRACE(response);
        FakeFileChooserPortal portal(bus.connect(), 4);
        auto importer = makeImporter();
        QSignalSpy chosen(importer.get(), &FolderImporter::foldersChosen);
        QSignalSpy dismissed(importer.get(), &FolderImporter::dismissed);
        const int request = importer->open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.openCalls.isEmpty(); }, 5000));
        portal.respond(response, {"file:///work/alpha"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed.count() == 1; }, 5000));
        EXPECT_EQ(dismissed.at(0).at(0).toInt(), request);
        EXPECT_EQ(chosen.count(), 0);
        // A dialog that the portal did show is never followed by the fallback, even when it fails.
        EXPECT_TRUE(fallbackTitles.isEmpty());
    }
}

TEST_F(SystemFolderImporterTest, WithoutAPortalThatChoosesFoldersTheDialogAsks)
{
    struct Case {
        const char* name;
        std::optional<uint> portalVersion; // none: no portal on the bus
        bool failOpen;
    };
    // The three cases are no portal on the bus, a portal whose version is too old for folders, and
    // a portal that refuses OpenFile with an error.
    for (const Case& c : {Case{"no portal", std::nullopt, false}, Case{"portal without folders", 2u, false},
                          Case{"chooser refuses", 4u, true}}) {
        SCOPED_TRACE(c.name);
        std::optional<FakeFileChooserPortal> portal;
        if (c.portalVersion) {
            portal.emplace(bus.connect(), *c.portalVersion);
            portal->failOpen = c.failOpen;
        }
        fallbackTitles.clear();
        // The answer is out of order on purpose, so the test can show the fallback's order is
        // kept.
        fallbackAnswer = QStringList{"/work/b", "/work/a"};
        auto importer = makeImporter();
        QSignalSpy chosen(importer.get(), &FolderImporter::foldersChosen);
        importer->open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 1; }, 5000));
        EXPECT_EQ(chosen.at(0).at(1).toStringList(), (QStringList{"/work/b", "/work/a"}));
        EXPECT_EQ(fallbackTitles, QStringList{SystemFolderImporter::title()});
        // An old portal is never asked at all; its version alone rules it out.
        if (c.portalVersion == 2u) {
            EXPECT_TRUE(portal->openCalls.isEmpty());
        }
    }
}

// No portal is put on the bus here, so both opens go straight to the fallback.
TEST_F(SystemFolderImporterTest, ADialogConfirmedWithNothingChosenIsAnEmptyChoiceAndACancelADismissal)
{
    auto importer = makeImporter();
    QSignalSpy chosen(importer.get(), &FolderImporter::foldersChosen);
    QSignalSpy dismissed(importer.get(), &FolderImporter::dismissed);

    // An empty list means the dialog was confirmed with nothing selected, which is still a choice,
    // while an empty optional means it was cancelled.
    fallbackAnswer = QStringList{};
    const int first = importer->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.count() == 1; }, 5000));
    EXPECT_EQ(chosen.at(0).at(0).toInt(), first);
    EXPECT_TRUE(chosen.at(0).at(1).toStringList().isEmpty());

    fallbackAnswer.reset();
    const int second = importer->open();
    // Each open() gets its own request number, so answers to different requests cannot be mixed
    // up.
    EXPECT_NE(second, first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed.count() == 1; }, 5000));
    EXPECT_EQ(dismissed.at(0).at(0).toInt(), second);
    EXPECT_EQ(chosen.count(), 1);
}

TEST(FolderDialogChooser, TheDialogTakesSeveralFoldersAtOnce)
{
    TemporaryFolder folder;
    folder.makeFolder("alpha");
    folder.makeFolder("beta");
    folder.write("notes.txt", "x");

    QFileDialog dialog;
    // configure() reports success and puts the dialog in directory mode, where files are hidden,
    // so notes.txt does not appear and only two rows are listed.
    ASSERT_TRUE(FolderDialogChooser::configure(dialog));
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    dialog.setDirectory(folder.path());
    QSignalSpy selected(&dialog, &QFileDialog::filesSelected);
    dialog.show();
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    // Extended selection is what lets a control-click add a folder to the selection instead of
    // replacing it.
    EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Select both folders as a user would, with the control key held for the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }, 5000));
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, row == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          view->visualRect(index).center());
    }
    // The dialog's Choose button.
    QMetaObject::invokeMethod(&dialog, "accept");
    ASSERT_EQ(selected.count(), 1);
    QStringList paths = selected.at(0).at(0).toStringList();
    // The selected paths are sorted before the comparison because the dialog does not promise the
    // order of selection.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{folder.filePath("alpha"), folder.filePath("beta")}));
}

#include "FolderImporterTests.moc"
