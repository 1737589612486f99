/*
 * Tests how AppModel, built from the fixture's test doubles through makeModel, keeps state and
 * tells the view about changes. Building the model must write no files and start no work. The
 * model must own services and stores of a fixed shape. Each tracked member notifies once per real
 * change, which two parameterized suites check case by case, and each derived value must notify
 * when any input it reads changes. The list models must update rows in place rather than reset,
 * and a relative-time ticker driven by the doubles' clock must refresh row texts. The helpers
 * below build worktrees that all share one repository, and watched folders that each get a new
 * random id.
 */
#include "ApplicationModel/ModelTesting.h"

#include "ApplicationModel/Areas/CleanupModel.h"
#include "ApplicationModel/Areas/DeveloperFilesModel.h"
#include "ApplicationModel/Areas/IntegrationsModel.h"
#include "ApplicationModel/Areas/MonitoringModel.h"
#include "ApplicationModel/Areas/NotificationsModel.h"
#include "ApplicationModel/Areas/StorageModel.h"
#include "ApplicationModel/Areas/WatchedFoldersModel.h"
#include "ApplicationModel/Areas/WorktreesModel.h"
#include "ApplicationModel/RelativeTimeTicker.h"
#include "Services/Updates/UpdateService.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>

#include <functional>

namespace {

// Lists every entry, hidden and system ones included, and leaves out only "." and "..". A folder
// that does not exist also counts as empty, because entryList then returns nothing.
bool isEmptyFolder(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

// Every worktree built here has the same repository root and name, so several of them make up one
// project, as ProjectsFollowTheWorktrees relies on.
Worktree worktree(const QString& path, WorktreeSafety safety, qint64 size)
{
    Worktree worktree;
    worktree.path = path;
    worktree.repositoryRoot = QStringLiteral("/src/app");
    worktree.repositoryName = QStringLiteral("app");
    worktree.safety = safety;
    worktree.sizeBytes = size;
    return worktree;
}

// Each call gets a new random id, so two folders built from the same arguments still compare
// unequal. A nullopt size stands for a folder whose size is not known yet.
WatchedFolder folder(const QString& name, std::optional<qint64> size)
{
    WatchedFolder folder;
    folder.id = QUuid::createUuid();
    folder.displayName = name;
    folder.path = QStringLiteral("/watched/") + name;
    folder.lastKnownSizeBytes = size;
    return folder;
}

} // namespace

// The model must be inert until start(): no reading of stored state, no services, no notification
// categories and no pool threads.
TEST_F(ModelTest, ConstructionReadsNoFileAndStartsNothing)
{
    AppModel& model = makeModel();

    EXPECT_FALSE(model.storage());
    EXPECT_EQ(model.githubStatus(), GitHubIntegrationStatus::unavailable());
    EXPECT_FALSE(model.isMonitoring());
    EXPECT_TRUE(model.watchedFolders().isEmpty());
    EXPECT_TRUE(model.worktrees().isEmpty());
    EXPECT_TRUE(model.receipts().isEmpty());
    EXPECT_TRUE(model.vaultEntries().isEmpty());
    EXPECT_TRUE(model.developerCandidates().isEmpty());
    EXPECT_TRUE(model.storageHistory().empty());
    EXPECT_FALSE(model.gitStatusMessage());
    // These services stay null until start(). CleanupCommands' startedModel checks the coordinator
    // only after awaiting start().
    EXPECT_FALSE(model.services().gitRunner);
    EXPECT_FALSE(model.services().catalog);
    EXPECT_FALSE(model.services().coordinator);
    EXPECT_FALSE(model.services().githubService);
    EXPECT_FALSE(model.notificationDelegate());
    EXPECT_TRUE(doubles.log->events().isEmpty());
    EXPECT_EQ(doubles.notifications->inner.categoryRegistrations(), 0);
    // No thread in the service pool means no background work was queued during construction.
    EXPECT_EQ(model.services().servicePool.activeThreadCount(), 0);

    // Neither the model's folders nor the process's private home and data folders gain a file.
    EXPECT_TRUE(isEmptyFolder(doubles.dataDirectory()));
    EXPECT_TRUE(isEmptyFolder(doubles.homeFolder()));
    // The process-wide home and data locations are checked as well as the doubles' folders, so a
    // write that went past the doubles would show up here.
    EXPECT_TRUE(isEmptyFolder(QDir::homePath()));
    EXPECT_TRUE(isEmptyFolder(qEnvironmentVariable("XDG_DATA_HOME")));
}

TEST_F(ModelTest, OwnsStoresAndServicesOfTheFixedShape)
{
    // The setting is 1234 at construction and 99 afterwards, so the vault's limit shows which of
    // the two it kept.
    doubles.settings->setRecoveryVaultMaxFileBytes(1234);
    AppModel& model = makeModel();
    doubles.settings->setRecoveryVaultMaxFileBytes(99);

    const ModelServices& services = model.services();
    // The retention is 30 days in seconds (30 × 86400 = 2,592,000). Samples must be at least 60 s
    // apart, and at most 4000 are kept.
    EXPECT_EQ(services.historyStore->retention(), 30.0 * 86400);
    EXPECT_EQ(services.historyStore->minimumSpacing(), 60.0);
    EXPECT_EQ(services.historyStore->maximumSamples(), 4000);
    // The vault's limit is the setting as it was when the model was built.
    EXPECT_EQ(services.vault->maximumFileBytes(), 1234);
    // The pool size is bounded to 4..6 whatever the machine's core count. Cleanup runs on a pool
    // of its own, so it never shares thread slots with service work.
    EXPECT_GE(services.servicePool.maxThreadCount(), 4);
    EXPECT_LE(services.servicePool.maxThreadCount(), 6);
    EXPECT_NE(&services.servicePool, &services.cleanupPool);
    // The order of the providers is part of the contract: build artifacts first, then derived
    // data.
    ASSERT_EQ(services.candidateService->providers().size(), 2u);
    EXPECT_EQ(services.candidateService->providers()[0]->id(), QStringLiteral("build-artifacts"));
    EXPECT_EQ(services.candidateService->providers()[1]->id(), QStringLiteral("derived-data"));
}

// An updater passed in through the services is used as is. Only when it is absent does the model
// build an UpdateService itself.
TEST_F(ModelTest, KeepsTheGivenUpdaterElseMakesItsOwn)
{
    AppModel& given = makeModel();
    EXPECT_EQ(&given.updateChecker(), doubles.updates.get());

    // This is a copy of the doubles' services with the updater dropped. The model is a local here
    // rather than one made by makeModel.
    AppServices services = doubles.services();
    services.updates.reset();
    AppModel own(services);
    EXPECT_NE(dynamic_cast<UpdateService*>(&own.updateChecker()), nullptr);
}

// Each tracked member: a first assignment notifies once, the same value again not at all.
struct ChangeCase {
    // Used as the parameter's name, so the test reads as
    // Members/…/NotifiesOnlyOnARealChange/storage.
    const char* name;
    // An old-style SIGNAL() signature, because QSignalSpy is built from the string.
    const char* signal;
    // Must store the same non-default value every time it runs, so that a second call is no change
    // at all.
    std::function<void(AppModel&)> assign;
};

class ChangeTestOfTrackedMembers : public ModelTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeTestOfTrackedMembers, NotifiesOnlyOnARealChange)
{
    AppModel& model = makeModel();
    // The spy is created after the model, so only the assignments below are counted.
    QSignalSpy spy(&model, GetParam().signal);
    GetParam().assign(model);
    EXPECT_EQ(spy.count(), 1);
    // The second assignment equals the first, so the count must stay at 1.
    GetParam().assign(model);
    EXPECT_EQ(spy.count(), 1);
}

// A fixed reading of "/" named "Disk", 500 total and 100 free, measured one second after the epoch
// in UTC. Being fixed, two assignments of it compare equal.
const StorageSnapshot someSnapshot{QStringLiteral("/"), QStringLiteral("Disk"), 500, 100, QDateTime::fromSecsSinceEpoch(1, QTimeZone::utc())};
// A fixed id, because folder() and fresh receipts would otherwise produce values that differ
// between the two assignments of a case.
const QUuid someFolderID = QUuid::fromString(QStringLiteral("{5B0A7F6C-1D2E-4F3A-9B8C-7D6E5F4A3B2C}"));

// The third argument turns each case's name into the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Members, ChangeTestOfTrackedMembers,
    ::testing::Values(
        ChangeCase{"storage", SIGNAL(storageChanged()), [](AppModel& m) { m.storageArea().setStorage(someSnapshot); }},
        ChangeCase{"incident", SIGNAL(incidentChanged()),
                   [](AppModel& m) {
                       StorageIncidentTracker tracker;
                       // Warning differs from the normal level a fresh model holds, so the first
                       // assignment is a change.
                       tracker.activeLevel = StorageLevel::warning;
                       m.storageArea().setIncident(tracker);
                   }},
        ChangeCase{"storageHistory", SIGNAL(storageHistoryChanged()),
                   [](AppModel& m) { m.storageArea().setStorageHistory({StorageHistorySample::from(someSnapshot)}); }},
        ChangeCase{"lastStorageError", SIGNAL(lastStorageErrorChanged()),
                   [](AppModel& m) { m.storageArea().setLastStorageError(QStringLiteral("no volume")); }},
        ChangeCase{"isMonitoring", SIGNAL(isMonitoringChanged()), [](AppModel& m) { m.monitoringArea().setIsMonitoring(true); }},
        ChangeCase{"watchedFolders", SIGNAL(watchedFoldersChanged()),
                   [](AppModel& m) {
                       WatchedFolder watched = folder(QStringLiteral("src"), 10);
                       // Replaces folder()'s random id so both calls of this case build an equal
                       // list.
                       watched.id = someFolderID;
                       m.watchedFoldersArea().setWatchedFolders({watched});
                   }},
        ChangeCase{"folderScanResults", SIGNAL(folderScanResultsChanged()),
                   [](AppModel& m) { m.watchedFoldersArea().setFolderScanResults({{someFolderID, DirectoryScanResult{}}}); }},
        ChangeCase{"scanningFolderIDs", SIGNAL(scanningFolderIDsChanged()),
                   [](AppModel& m) { m.watchedFoldersArea().setScanningFolderIDs({someFolderID}); }},
        ChangeCase{"worktrees", SIGNAL(worktreesChanged()),
                   [](AppModel& m) { m.worktreesArea().setWorktrees({worktree(QStringLiteral("/src/a"), WorktreeSafety::cleanMerged, 5)}); }},
        ChangeCase{"isRefreshingWorktrees", SIGNAL(isRefreshingWorktreesChanged()),
                   [](AppModel& m) { m.worktreesArea().setIsRefreshingWorktrees(true); }},
        ChangeCase{"lastWorktreeRefresh", SIGNAL(lastWorktreeRefreshChanged()),
                   [](AppModel& m) { m.worktreesArea().setLastWorktreeRefresh(someSnapshot.measuredAt); }},
        ChangeCase{"worktreeRefreshError", SIGNAL(worktreeRefreshErrorChanged()),
                   [](AppModel& m) { m.worktreesArea().setWorktreeRefreshError(QStringLiteral("no git")); }},
        ChangeCase{"sizingProgress", SIGNAL(sizingProgressChanged()),
                   [](AppModel& m) { m.worktreesArea().setSizingProgress(SizingProgress{1, 3}); }},
        ChangeCase{"receipts", SIGNAL(receiptsChanged()),
                   [](AppModel& m) {
                       CleanupReceipt receipt;
                       receipt.id = someFolderID;
                       m.cleanupArea().setReceipts({receipt});
                   }},
        ChangeCase{"vaultEntries", SIGNAL(vaultEntriesChanged()),
                   [](AppModel& m) {
                       RecoveryVaultEntry entry;
                       entry.id = someFolderID;
                       m.cleanupArea().setVaultEntries({entry});
                   }},
        ChangeCase{"activeCleanup", SIGNAL(activeCleanupChanged()),
                   [](AppModel& m) { m.cleanupArea().setActiveCleanup(CleanupProgress{CleanupStage::pushing, QStringLiteral("origin")}); }},
        ChangeCase{"lastReceipt", SIGNAL(lastReceiptChanged()), [](AppModel& m) { m.cleanupArea().setLastReceipt(CleanupReceipt{}); }},
        ChangeCase{"developerCandidates", SIGNAL(developerCandidatesChanged()),
                   [](AppModel& m) {
                       CleanupCandidate candidate;
                       candidate.path = QStringLiteral("/src/app/node_modules");
                       m.developerFilesArea().setDeveloperCandidates({candidate});
                   }},
        ChangeCase{"isScanningDeveloperFiles", SIGNAL(isScanningDeveloperFilesChanged()),
                   [](AppModel& m) { m.developerFilesArea().setIsScanningDeveloperFiles(true); }},
        ChangeCase{"gitStatusMessage", SIGNAL(gitStatusMessageChanged()),
                   [](AppModel& m) { m.integrationsArea().setGitStatusMessage(QStringLiteral("Git was not found on this computer.")); }},
        ChangeCase{"githubStatus", SIGNAL(githubStatusChanged()),
                   [](AppModel& m) {
                       // An installed status differs from unavailable(), which a fresh model
                       // reports.
                       GitHubIntegrationStatus status;
                       status.isInstalled = true;
                       m.integrationsArea().setGitHubStatus(status);
                   }},
        ChangeCase{"notificationAuthorizationDenied", SIGNAL(notificationAuthorizationDeniedChanged()),
                   [](AppModel& m) { m.notificationsArea().setNotificationAuthorizationDenied(true); }},
        ChangeCase{"lastNotificationError", SIGNAL(lastNotificationErrorChanged()),
                   [](AppModel& m) { m.notificationsArea().setLastNotificationError(QStringLiteral("refused")); }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// "The same worktrees" means the same paths in the same order: then the rows change in place, and
// any other list resets the model.
TEST_F(ModelTest, ListOfTheSameWorktreesUpdatesRowsInPlaceAndAnyOtherListResets)
{
    AppModel& model = makeModel();
    WorktreeListModel* list = model.worktreesArea().list();
    ASSERT_NE(list, nullptr);
    // A Fatal tester checks the model's invariants after every change and stops the test on the
    // first breach.
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(list, &QAbstractItemModel::modelReset);
    QSignalSpy changes(list, &QAbstractItemModel::dataChanged);

    const QList<Worktree> unsized{worktree(QStringLiteral("/src/a"), WorktreeSafety::cleanMerged, 0),
                                  worktree(QStringLiteral("/src/b"), WorktreeSafety::dirtyTrackedChanges, 0)};
    model.worktreesArea().setWorktrees(unsized);
    // The first list replaces an empty one, so it resets once.
    EXPECT_EQ(resets.count(), 1);

    // Sizing writes sizes into the same rows: only the changed row reports, nothing resets.
    QList<Worktree> sized = unsized;
    // Only row 1 gets a size, which is what sizing does row by row.
    sized[1].sizeBytes = 700;
    model.worktreesArea().setWorktrees(sized);
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(list->data(list->index(1), WorktreeListModel::SizeBytesRole).toLongLong(), 700);

    // An identical list must emit neither a reset nor a dataChanged.
    model.worktreesArea().setWorktrees(sized);
    EXPECT_EQ(changes.count(), 1);

    // The same paths in swapped order count as a different list: the model resets, and row 0
    // becomes /src/b.
    model.worktreesArea().setWorktrees({sized[1], sized[0]});
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(list->data(list->index(0), WorktreeListModel::PathRole).toString(), QStringLiteral("/src/b"));
}

TEST_F(ModelTest, FolderRowsJoinEachFolderWithItsScanAndScanningState)
{
    AppModel& model = makeModel();
    WatchedFolderListModel* list = model.watchedFoldersArea().list();
    ASSERT_NE(list, nullptr);
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // No size is known yet, so the size role must come back null, as checked at the end.
    const WatchedFolder watched = folder(QStringLiteral("src"), std::nullopt);
    model.watchedFoldersArea().setWatchedFolders({watched});
    // The spy is created after the first list is set, so only the scan and scanning updates are
    // counted. They must not reset the model.
    QSignalSpy resets(list, &QAbstractItemModel::modelReset);

    DirectoryScanResult result;
    // One child of 2000 bytes, whose row shows only the last path component, "big".
    result.largestChildren = {ChildSize{QStringLiteral("/watched/src/big"), 2000, true}};
    model.watchedFoldersArea().setScanningFolderIDs({watched.id});
    EXPECT_TRUE(list->data(list->index(0), WatchedFolderListModel::IsScanningRole).toBool());
    // Before any scan result arrives, the largest children role is null rather than an empty list.
    EXPECT_TRUE(list->data(list->index(0), WatchedFolderListModel::LargestChildrenRole).isNull());
    model.watchedFoldersArea().setFolderScanResults({{watched.id, result}});
    // Clearing the scanning set after the result is stored leaves the row showing the result and
    // no longer scanning.
    model.watchedFoldersArea().setScanningFolderIDs({});

    EXPECT_EQ(resets.count(), 0);
    EXPECT_FALSE(list->data(list->index(0), WatchedFolderListModel::IsScanningRole).toBool());
    const QVariantList children = list->data(list->index(0), WatchedFolderListModel::LargestChildrenRole).toList();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children[0].toMap()[QStringLiteral("name")].toString(), QStringLiteral("big"));
    EXPECT_TRUE(list->data(list->index(0), WatchedFolderListModel::LastKnownSizeBytesRole).isNull());
}

TEST_F(ModelTest, RelativeTimesMoveOnAtLeastOnceAMinuteFromTheModelsClock)
{
    AppModel& model = makeModel();
    const QTimer& timer = model.relativeTimes().timer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_FALSE(timer.isSingleShot());
    // Late by the coarse timers' 5 % at most, a tick still comes within every minute.
    EXPECT_LE(timer.intervalAsDuration() * 105 / 100, std::chrono::seconds(60));

    WatchedFolder scanned = folder(QStringLiteral("src"), 1000);
    // Five minutes before the doubles' clock rather than the wall clock, so the text shows the
    // model reads its own clock.
    scanned.lastScanAt = doubles.clock->now().addSecs(-5 * 60);
    model.watchedFoldersArea().setWatchedFolders({scanned});
    WatchedFolderListModel* folders = model.watchedFoldersArea().list();
    EXPECT_EQ(folders->data(folders->index(0), WatchedFolderListModel::ScannedTextRole), QStringLiteral("Scanned 5 min. ago"));

    QSignalSpy folderRows(folders, &QAbstractItemModel::dataChanged);
    QSignalSpy now(&model, &AppModel::nowChanged);
    QSignalSpy worktreeTimes(model.worktreesArea().list(), &RowListModel::relativeTimesAdvanced);
    QSignalSpy vaultTimes(model.cleanupArea().vaultList(), &RowListModel::relativeTimesAdvanced);
    QSignalSpy candidateTimes(model.developerFilesArea().list(), &RowListModel::relativeTimesAdvanced);
    // Advancing the clock alone changes no text. Only a tick makes the model read the time again.
    doubles.clock->advance(std::chrono::minutes(3));
    // What the timer does when it fires.
    ASSERT_TRUE(QMetaObject::invokeMethod(const_cast<QTimer*>(&timer), "timeout", Qt::DirectConnection));
    // The single folder row reports once, and its text moves from 5 to 5 + 3 = 8 minutes.
    EXPECT_EQ(folderRows.size(), 1);
    EXPECT_EQ(folders->data(folders->index(0), WatchedFolderListModel::ScannedTextRole), QStringLiteral("Scanned 8 min. ago"));
    EXPECT_EQ(now.size(), 1);
    EXPECT_EQ(model.now(), doubles.clock->now());
    // The other lists have no time text checked here. They only announce that their relative times
    // moved on.
    EXPECT_EQ(worktreeTimes.size(), 1);
    EXPECT_EQ(vaultTimes.size(), 1);
    EXPECT_EQ(candidateTimes.size(), 1);
}

// Each derived value notifies when any input it reads changes.
struct DerivedCase {
    const char* name;
    // Every signal listed must fire at least once. Extra emissions are allowed.
    std::vector<const char*> derivedSignals;
    // May change the model directly or the doubles' settings that the model reads.
    std::function<void(AppModel&, ModelDoubles&)> change;
};

class DerivedValueWiring : public ModelTest, public ::testing::WithParamInterface<DerivedCase> {};

TEST_P(DerivedValueWiring, NotifiesWhenAnInputChanges)
{
    AppModel& model = makeModel();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* signal : GetParam().derivedSignals)
        spies.push_back(std::make_unique<QSignalSpy>(&model, signal));
    GetParam().change(model, doubles);
    for (std::size_t i = 0; i < spies.size(); ++i)
        EXPECT_GE(spies[i]->count(), 1) << GetParam().derivedSignals[i];
}

// The thresholds, the storage level and both menu-bar values depend on the reading and on all five
// threshold settings.
const std::vector<const char*> thresholdReaders{SIGNAL(thresholdsChanged()), SIGNAL(storageLevelChanged()),
                                                SIGNAL(menuBarAccessibilityValueChanged()), SIGNAL(menuBarSymbolNameChanged())};

INSTANTIATE_TEST_SUITE_P(
    Inputs, DerivedValueWiring,
    ::testing::Values(
        DerivedCase{"reading", thresholdReaders, [](AppModel& m, ModelDoubles&) { m.storageArea().setStorage(someSnapshot); }},
        DerivedCase{"thresholdMode", thresholdReaders,
                    [](AppModel&, ModelDoubles& d) { d.settings->setThresholdMode(ThresholdMode::absolute); }},
        DerivedCase{"warningPercentage", thresholdReaders, [](AppModel&, ModelDoubles& d) { d.settings->setWarningPercentage(0.3); }},
        DerivedCase{"criticalPercentage", thresholdReaders, [](AppModel&, ModelDoubles& d) { d.settings->setCriticalPercentage(0.01); }},
        DerivedCase{"warningAbsoluteBytes", thresholdReaders, [](AppModel&, ModelDoubles& d) { d.settings->setWarningAbsoluteBytes(7); }},
        DerivedCase{"criticalAbsoluteBytes", thresholdReaders, [](AppModel&, ModelDoubles& d) { d.settings->setCriticalAbsoluteBytes(3); }},
        DerivedCase{"history",
                    {SIGNAL(freeSpaceDeltaChanged()), SIGNAL(freeSpaceSeriesChanged()), SIGNAL(projectedFullDateChanged())},
                    [](AppModel& m, ModelDoubles&) { m.storageArea().setStorageHistory({StorageHistorySample::from(someSnapshot)}); }},
        DerivedCase{"worktrees", {SIGNAL(estimatedReclaimableBytesChanged()), SIGNAL(worktreesNeedingAttentionChanged())},
                    [](AppModel& m, ModelDoubles&) {
                        // Worktrees start empty, so one sized worktree changes both the
                        // reclaimable total and the attention list.
                        m.worktreesArea().setWorktrees({worktree(QStringLiteral("/src/a"), WorktreeSafety::cleanMerged, 5)});
                    }},
        DerivedCase{"sizes", {SIGNAL(estimatedReclaimableBytesChanged())},
                    [](AppModel& m, ModelDoubles&) {
                        m.worktreesArea().setWorktrees({worktree(QStringLiteral("/src/a"), WorktreeSafety::cleanMerged, 5)});
                        // The same path with a new size is an in-place update, yet the reclaimable
                        // total still moves from 5 to 9.
                        m.worktreesArea().setWorktrees({worktree(QStringLiteral("/src/a"), WorktreeSafety::cleanMerged, 9)});
                    }},
        DerivedCase{"folders", {SIGNAL(largestWatchedFolderChanged())},
                    [](AppModel& m, ModelDoubles&) { m.watchedFoldersArea().setWatchedFolders({folder(QStringLiteral("a"), 1)}); }},
        DerivedCase{"launchAtLogin", {SIGNAL(launchAtLoginEnabledChanged())},
                    [](AppModel& m, ModelDoubles&) { ASSERT_TRUE(await(m.setLaunchAtLogin(true))); }}),
    [](const ::testing::TestParamInfo<DerivedCase>& info) { return std::string(info.param.name); });

TEST_F(ModelTest, ThresholdSettingsChangeTheLevelAndMenuBarAtOnce)
{
    AppModel& model = makeModel();
    doubles.settings->setThresholdMode(ThresholdMode::absolute);
    // In absolute mode, with 100 bytes free, a warning line of 200 and a critical line of 50 give
    // warning.
    doubles.settings->setWarningAbsoluteBytes(200);
    doubles.settings->setCriticalAbsoluteBytes(50);
    model.storageArea().setStorage(someSnapshot); // 100 of 500 free
    EXPECT_EQ(model.storageLevel(), StorageLevel::warning);
    EXPECT_EQ(model.menuBarSymbolName(), QStringLiteral("exclamationmark.triangle"));

    // Raising the critical line to 150 puts the same 100 free bytes below it. Level and symbol
    // follow with no new reading.
    doubles.settings->setCriticalAbsoluteBytes(150);
    EXPECT_EQ(model.storageLevel(), StorageLevel::critical);
    EXPECT_EQ(model.menuBarSymbolName(), QStringLiteral("exclamationmark.octagon"));
    EXPECT_EQ(model.thresholds().criticalBytes, 150);
}

TEST_F(ModelTest, ProjectsFollowTheWorktrees)
{
    AppModel& model = makeModel();
    model.worktreesArea().setWorktrees({worktree(QStringLiteral("/src/a"), WorktreeSafety::cleanMerged, 5),
                                        worktree(QStringLiteral("/src/b"), WorktreeSafety::cleanMerged, 7)});
    // Both worktrees share the helper's repository root, so they form one project of 5 + 7 = 12
    // bytes.
    ASSERT_EQ(model.projects().size(), 1);
    EXPECT_EQ(model.projects()[0].totalBytes(), 12);
}

TEST_F(ModelTest, LaunchAtLoginIsReadAgainAndNotifiesOnEveryChange)
{
    AppModel& model = makeModel();
    QSignalSpy spy(&model, &AppModel::launchAtLoginEnabledChanged);

    // Setting the entry updates both the model and the stored setting, with one notification.
    ASSERT_TRUE(await(model.setLaunchAtLogin(true)));
    EXPECT_TRUE(model.launchAtLoginEnabled());
    EXPECT_TRUE(doubles.settings->launchAtLogin());
    EXPECT_EQ(spy.count(), 1);

    // The desktop turned the entry off behind the program's back: seen the next time it looks.
    doubles.launchAtLogin->box()->value = false;
    // A refresh reads the desktop's state again. The value differs, so it notifies a second time.
    ASSERT_TRUE(await(model.refreshLaunchAtLogin()));
    EXPECT_FALSE(model.launchAtLoginEnabled());
    EXPECT_EQ(spy.count(), 2);
    // A refresh that finds the same value does not notify.
    ASSERT_TRUE(await(model.refreshLaunchAtLogin()));
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(ModelTest, IncidentCommandsMoveOnlyTheSnooze)
{
    AppModel& model = makeModel();
    // The snooze ends 24 × 3600 = 86400 s after the doubles' clock's now. The active level and the
    // last notification time stay as they were.
    model.snoozeIncident(24);
    ASSERT_TRUE(model.incident().snoozedUntil);
    EXPECT_EQ(*model.incident().snoozedUntil, doubles.clock->now().addSecs(24 * 3600));
    EXPECT_EQ(model.incident().activeLevel, StorageLevel::normal);
    EXPECT_FALSE(model.incident().lastNotifiedAt);
    // Ignoring the incident snoozes it until the tracker's distant-future time instead of for a
    // number of hours.
    model.ignoreCurrentIncident();
    EXPECT_EQ(model.incident().snoozedUntil, StorageIncidentTracker::distantFuture());
}
