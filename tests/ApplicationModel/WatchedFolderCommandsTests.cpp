/*
 * Tests AppModel's watched-folder commands on real temporary folders, using the ModelTest doubles.
 * The cases cover which folder alerts a rescan posts under several setups, adding a folder twice,
 * removing one, a folder that cannot be stored, and folders that vanish or cannot be read. They
 * also cover importing several folders. Monitoring is turned off so file changes made by a test
 * start no rescans of their own. The unreadable-folder case runs in a child process as an
 * unprivileged user, registered at static initialisation; the child prints three lines that the
 * parent test checks.
 */
#include "ApplicationModel/ModelTesting.h"

#include "ApplicationModel/Areas/MonitoringModel.h"
#include "ApplicationModel/Areas/WorktreesModel.h"
#include "Persistence/SettingsStore.h"
#include "Support/GitSandbox.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnprivilegedChild.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <cstdio>
#include <functional>

namespace {

using namespace std::chrono_literals;

// Returns the first folder whose stored path equals `path` exactly, or null.
const WatchedFolder* folderAt(const AppModel& model, const QString& path)
{
    for (const WatchedFolder& folder : model.watchedFolders()) {
        if (folder.path == path)
            return &folder;
    }
    return nullptr;
}

// The id without braces is the form these tests pass to scan and removeWatchedFolder.
QString idText(const WatchedFolder& folder)
{
    return folder.id.toString(QUuid::WithoutBraces);
}

// A folder that grows by a megabyte between two scans an hour apart, under one alert setup.
struct AlertCase {
    const char* name;
    std::function<void(SettingsStore&, WatchedFolder&, const QDateTime& now)> setUp;
    QStringList expected; // identifier prefixes, in the order shown
};

class FolderAlertsThroughTheModel : public ModelTest, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(FolderAlertsThroughTheModel, PostsWhatTheSetupCallsFor)
{
    // Alert bodies contain formatted sizes, so the locale is fixed.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TemporaryFolder watched;
    watched.write("small.txt", "x");
    doubles.settings->setNotificationsEnabled(true);
    // A 512 KiB absolute rule with the relative rule at 0 means only the absolute rule can fire on
    // the growth below.
    doubles.settings->setGrowthAbsoluteBytes(512 * 1024);
    doubles.settings->setGrowthRelativeFraction(0);
    // Not watching, so the file written below starts no rescan beside the one asked for.
    doubles.settings->setMonitoringEnabled(false);
    makeModel();
    ASSERT_TRUE(await(model->addWatchedFolder(watched.path())));
    ASSERT_EQ(model->watchedFolders().size(), 1);
    WatchedFolder folder = model->watchedFolders().front();
    // The first sizing gives the growth rule its starting size.
    ASSERT_TRUE(folder.lastKnownSizeBytes);

    // The case edits the settings and a copy of the folder; the copy is written back to the store
    // on the next line.
    GetParam().setUp(*doubles.settings, folder, doubles.clock->now());
    ASSERT_TRUE(model->services().folderStore->update(folder));
    // 1 << 20 is 1,048,576 bytes, past the 524,288-byte absolute growth rule.
    watched.write("large.bin", QByteArray(1 << 20, 'g'));
    doubles.clock->advance(1h);
    ASSERT_TRUE(await(model->scan(idText(folder), true)));
    EXPECT_EQ(model->watchedFolders().front().lastScanAt, doubles.clock->now()); // sized even when nothing is posted
    // Identifiers end with the upper-case id without braces.
    const QString id = folder.id.toString(QUuid::WithoutBraces).toUpper();
    QStringList expected;
    for (const QString& prefix : GetParam().expected)
        expected.append(prefix + id);
    // The deliveries reach the service; then nothing more follows.
    (void)QTest::qWaitFor([&] { return qsizetype(doubles.notifications->inner.shownRequests().size()) >= expected.size(); }, 5000);
    QTest::qWait(100);

    const auto shown = doubles.notifications->inner.shownRequests();
    QStringList identifiers;
    for (const auto& request : shown)
        identifiers.append(request.identifier);
    ASSERT_EQ(identifiers, expected);

    const QString name = QDir(watched.path()).dirName();
    for (const auto& request : shown) {
        EXPECT_EQ(request.userInfo.value(QStringLiteral("path")), folder.path);
        if (request.identifier.startsWith(QStringLiteral("folder.threshold."))) {
            EXPECT_EQ(request.title, name + " is large");
            EXPECT_TRUE(request.body.startsWith('~') && request.body.endsWith(" on disk.")) << request.body.toStdString();
        } else {
            EXPECT_EQ(request.title, name + " is growing fast");
            EXPECT_TRUE(request.body.startsWith('+') && request.body.endsWith(" in the last 24 hours.")) << request.body.toStdString();
        }
    }
    QLocale::setDefault(QLocale::system());
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderAlertsThroughTheModel,
    ::testing::Values(
        AlertCase{"sizeBeforeGrowth", [](SettingsStore&, WatchedFolder& f, const QDateTime&) { f.warningBytes = 1; },
                  {"folder.threshold.", "folder.growth."}},
        AlertCase{"criticalSize", [](SettingsStore&, WatchedFolder& f, const QDateTime&) {
                      // With growth alerts off, only the threshold alert is posted.
                      f.criticalBytes = 1;
                      f.growthAlertEnabled = false;
                  },
                  {"folder.threshold."}},
        AlertCase{"growthOnlyRelative", [](SettingsStore& s, WatchedFolder&, const QDateTime&) {
                      s.setGrowthAbsoluteBytes(0);
                      // With the absolute rule off, growth from a 1-byte file to over a megabyte
                      // is far past 25 %.
                      s.setGrowthRelativeFraction(0.25);
                  },
                  {"folder.growth."}},
        AlertCase{"growthRuleOffAtZero", [](SettingsStore& s, WatchedFolder&, const QDateTime&) {
                      s.setGrowthAbsoluteBytes(0);
                      // With both growth rules at zero, growth alerts are off.
                      s.setGrowthRelativeFraction(0);
                  },
                  {}},
        AlertCase{"snoozed", [](SettingsStore&, WatchedFolder& f, const QDateTime& now) {
                      f.warningBytes = 1;
                      // A snooze two hours ahead holds back even the size alert.
                      f.snoozedUntil = now.addSecs(2 * 3600);
                  },
                  {}},
        AlertCase{"notificationsOff", [](SettingsStore& s, WatchedFolder& f, const QDateTime&) {
                      // With notifications off the folder is still sized, but nothing is posted.
                      s.setNotificationsEnabled(false);
                      f.warningBytes = 1;
                  },
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

class WatchedFolderCommands : public ModelTest {
protected:
    // Not watching: a file event about a folder a test removes would start a rescan of its own
    // (its settle time ends when the test moves the clock) beside the scans the test makes.
    WatchedFolderCommands() { doubles.settings->setMonitoringEnabled(false); }
};

TEST_F(WatchedFolderCommands, AddingAgainRescansAndRemovingDropsTheFolderAndItsResult)
{
    TemporaryFolder watched;
    watched.write("notes.txt", "x");
    makeModel();
    ASSERT_TRUE(await(model->addWatchedFolder(watched.path())));
    const WatchedFolder first = model->watchedFolders().front();
    ASSERT_TRUE(model->folderScanResults().contains(first.id));

    // By another spelling of the same path: no second folder, a fresh sizing of the first.
    doubles.clock->advance(1min);
    // "/./" names the same folder, and the minute's advance shows that lastScanAt was refreshed.
    ASSERT_TRUE(await(model->addWatchedFolder(watched.path() + "/./")));
    ASSERT_EQ(model->watchedFolders().size(), 1);
    EXPECT_EQ(model->watchedFolders().front().lastScanAt, doubles.clock->now());

    // An unknown id removes nothing.
    ASSERT_TRUE(await(model->removeWatchedFolder(QUuid::createUuid().toString())));
    EXPECT_EQ(model->watchedFolders().size(), 1);
    ASSERT_TRUE(await(model->removeWatchedFolder(idText(first))));
    EXPECT_TRUE(model->watchedFolders().isEmpty());
    EXPECT_FALSE(model->folderScanResults().contains(first.id));
    // Removal reaches the store as well as the list and the scan results.
    EXPECT_TRUE(model->services().folderStore->folders().empty());
}

TEST_F(WatchedFolderCommands, AFolderThatCannotBeStoredIsLoggedAndLeavesTheListAlone)
{
    TemporaryFolder watched;
    makeModel();
    // Nothing can be written beneath a file, not even by root.
    ASSERT_TRUE(QDir(doubles.dataDirectory()).removeRecursively());
    QFile blocker(doubles.dataDirectory());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    LogCapture log("com.tallowmere.app.persistence");
    // The command still resolves; the failure shows only in the log and in the unchanged state.
    ASSERT_TRUE(await(model->addWatchedFolder(watched.path())));
    EXPECT_TRUE(model->watchedFolders().isEmpty());
    EXPECT_TRUE(model->scanningFolderIDs().isEmpty());
    EXPECT_FALSE(model->monitoringArea().isWatching());
    const QStringList errors = log.messages(QtCriticalMsg).filter(QStringLiteral("Adding folder failed: "));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("Adding folder failed: ")));
    // The message carries a reason after its prefix.
    EXPECT_GT(errors.front().size(), QStringLiteral("Adding folder failed: ").size());
}

TEST_F(WatchedFolderCommands, AFolderGoneFromDiskKeepsItsSizeAndResultAndStoresWhy)
{
    TemporaryFolder parent;
    const QString path = parent.makeFolder("project");
    parent.write("project/notes.txt", "x");
    makeModel();
    ASSERT_TRUE(await(model->addWatchedFolder(path)));
    const WatchedFolder before = model->watchedFolders().front();
    ASSERT_TRUE(before.lastKnownSizeBytes);

    ASSERT_TRUE(QDir(path).removeRecursively());
    // An hour later, so a sizing that took place would change lastScanAt.
    doubles.clock->advance(1h);
    ASSERT_TRUE(await(model->scan(idText(before), true)));
    const WatchedFolder* after = folderAt(*model, before.path);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->lastScanError, before.path + " no longer exists.");
    EXPECT_EQ(after->lastKnownSizeBytes, before.lastKnownSizeBytes);
    // The failed scan keeps the earlier size, result and scan time, and stores only the error.
    EXPECT_EQ(after->lastScanAt, before.lastScanAt);
    EXPECT_TRUE(model->folderScanResults().contains(before.id));
    EXPECT_TRUE(model->scanningFolderIDs().isEmpty());

    // A direct scan sizes a snoozed folder; scanning all of them skips it.
    parent.makeFolder("project");
    WatchedFolder snoozed = *after;
    // Snoozed for another 60 s, so the direct scan below sizes it despite the snooze.
    snoozed.snoozedUntil = doubles.clock->now().addSecs(60);
    ASSERT_TRUE(model->services().folderStore->update(snoozed));
    ASSERT_TRUE(await(model->scan(idText(before), true)));
    EXPECT_EQ(folderAt(*model, before.path)->lastScanAt, doubles.clock->now());
    EXPECT_EQ(folderAt(*model, before.path)->lastScanError, std::nullopt);
    const QDateTime sized = doubles.clock->now();
    // One second later, so a sizing by scanAllFolders would show as a new lastScanAt.
    doubles.clock->advance(1s);
    ASSERT_TRUE(await(model->scanAllFolders(true)));
    EXPECT_EQ(folderAt(*model, before.path)->lastScanAt, sized);
}

// Run as nobody: sizes a folder, takes away the right to read it, sizes it again, and prints
// the stored error, then whether the size and the result were kept.
const bool registered = UnprivilegedChild::add(QStringLiteral("unreadable-watched-folder"), [](const QStringList&) {
    // The child is its own process and needs its own QCoreApplication; argc and argv stay alive
    // for its whole scope.
    int argc = 1;
    char name[] = "child";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    // The exit status stays 1 unless the second scan resolves and its lines are printed.
    int status = 1;
    {
        ModelDoubles doubles;
        TemporaryFolder parent;
        const QString path = parent.makeFolder("locked");
        parent.write("locked/notes.txt", "x");
        AppModel model(doubles.services());
        if (await(model.addWatchedFolder(path)) && model.watchedFolders().size() == 1) {
            const WatchedFolder before = model.watchedFolders().front();
            // Removing every permission, with the child running unprivileged, makes the folder
            // unreadable.
            QFile::setPermissions(path, QFileDevice::Permissions());
            doubles.clock->advance(1h);
            if (await(model.scan(before.id.toString(), true))) {
                const WatchedFolder after = model.watchedFolders().front();
                std::printf("%s\n%s\n%s\n", qUtf8Printable(after.lastScanError.value_or(QStringLiteral("no error"))),
                    after.lastKnownSizeBytes == before.lastKnownSizeBytes && before.lastKnownSizeBytes ? "size kept" : "size lost",
                    model.folderScanResults().contains(before.id) ? "result kept" : "result lost");
                status = 0;
            }
            // Permissions are given back so TemporaryFolder can delete the folder when it goes out
            // of scope.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }
    return status;
});

TEST_F(WatchedFolderCommands, AnUnreadableFolderStoresThatItMayNotBeRead)
{
    const auto outcome = UnprivilegedChild::run(QStringLiteral("unreadable-watched-folder"), {});
    // A nonzero exit means the child never reached its printout; its error output is shown.
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();
    const QStringList lines = outcome.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << outcome.output.toStdString();
    // The stored error names the folder path, which ends in "/locked.".
    EXPECT_TRUE(lines[0].startsWith("Tallowmere is not allowed to read ") && lines[0].endsWith("/locked.")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "size kept");
    EXPECT_EQ(lines[2], "result kept");
}

TEST_F(WatchedFolderCommands, ImportingAddsEachFolderInOrderThenRefreshesWorktreesOnceWithSizes)
{
    GitSandbox sandbox;
    const QString repository = sandbox.makeRepository("third/project");
    sandbox.folder().makeFolder("first");
    sandbox.folder().makeFolder("second");
    makeModel();
    // The integrations refresh must create the catalog before worktrees can be found.
    ASSERT_TRUE(await(model->refreshIntegrations()));
    ASSERT_TRUE(model->services().catalog);
    // "second" is watched before the import, so the import has to skip it.
    ASSERT_TRUE(await(model->addWatchedFolder(sandbox.filePath("second"))));

    // What the views see, in order: the folder count as each addition lands, and the refresh.
    QStringList seen;
    QObject::connect(model.get(), &AppModel::watchedFoldersChanged, model.get(),
                     [&] { seen.append(QString::number(model->watchedFolders().size())); });
    QObject::connect(model.get(), &AppModel::isRefreshingWorktreesChanged, model.get(), [&] {
        if (model->isRefreshingWorktrees())
            seen.append(QStringLiteral("refresh"));
    });
    QObject::connect(model.get(), &AppModel::sizingProgressChanged, model.get(), [&] {
        // A run of progress updates adds one "sizing" entry.
        if (model->sizingProgress() && (seen.isEmpty() || seen.constLast() != QStringLiteral("sizing")))
            seen.append(QStringLiteral("sizing"));
    });
    // The import gives "third", "second", "first"; only "third" and "first" are new, taking the
    // count from 1 to 2 to 3.
    ASSERT_TRUE(await(model->importFolders({sandbox.filePath("third"), sandbox.filePath("second"), sandbox.filePath("first")})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.contains(QStringLiteral("sizing")); }, 20000));

    QStringList paths;
    for (const WatchedFolder& folder : model->watchedFolders())
        paths.append(folder.path);
    // The folder already watched stays where it was and adds no second row.
    EXPECT_EQ(paths, (QStringList{sandbox.filePath("second"), sandbox.filePath("third"), sandbox.filePath("first")}));
    // Watched folders change as a folder is added and again when its sizing lands.
    seen.removeDuplicates();
    // Counts 2 and 3 as each new folder lands, then one worktree refresh, then sizing.
    EXPECT_EQ(seen, (QStringList{"2", "3", "refresh", "sizing"}));
    EXPECT_EQ(model->worktrees().size(), 1);
    // The single worktree is the repository nested inside "third".
    EXPECT_EQ(model->worktrees().front().path, repository);
}

TEST_F(WatchedFolderCommands, ImportingNothingStillRefreshesTheWorktrees)
{
    makeModel();
    ASSERT_TRUE(await(model->refreshIntegrations()));
    int refreshes = 0;
    QObject::connect(model.get(), &AppModel::isRefreshingWorktreesChanged, model.get(), [&] {
        refreshes += model->isRefreshingWorktrees() ? 1 : 0;
    });
    // A placeholder worktree, so an empty list afterwards shows that the refresh replaced it.
    model->worktreesArea().setWorktrees({Worktree{}});
    ASSERT_TRUE(await(model->importFolders({})));
    // With no folder watched the refresh ends at once with an empty list.
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(model->worktrees().isEmpty());
    EXPECT_TRUE(model->watchedFolders().isEmpty());
}

} // namespace
