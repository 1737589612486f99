/*
 * Gathers the area models for storage, notifications, monitoring, watched folders, worktrees,
 * cleanup, developer files and integrations behind one QObject that QML takes as a singleton. The
 * constructor builds the areas over shared ModelServices, hands some of them callbacks into this
 * model, forwards their change signals, feeds values between areas, and re-emits the signals of
 * derived values when their inputs change. Derived values such as thresholds, storage level and
 * trends are computed anew on each read from the stored state. beginStart chains service
 * configuration, a storage reading, recovery of interrupted cleanups, loading persisted state and
 * notification setup before monitoring starts. The destructor stops the loops and waits on both
 * pools before the services are released.
 */
#include "ApplicationModel/AppModel.h"

#include "ApplicationModel/Areas/CleanupModel.h"
#include "ApplicationModel/Areas/DeveloperFilesModel.h"
#include "ApplicationModel/Areas/IntegrationsModel.h"
#include "ApplicationModel/Areas/MonitoringModel.h"
#include "ApplicationModel/Areas/NotificationsModel.h"
#include "ApplicationModel/Areas/StorageModel.h"
#include "ApplicationModel/Areas/UpdatesModel.h"
#include "ApplicationModel/Areas/WatchedFoldersModel.h"
#include "ApplicationModel/Areas/WorktreesModel.h"
#include "ApplicationModel/ModelIncidentHandler.h"
#include "ApplicationModel/PoolTask.h"
#include "ApplicationModel/RelativeTimeTicker.h"
#include "ApplicationModel/SummaryValues.h"
#include "ApplicationModel/Values/CleanupProgressValue.h"
#include "ApplicationModel/Values/CleanupReceiptValue.h"
#include "ApplicationModel/Values/QmlValue.h"
#include "ApplicationModel/Values/SizingProgressValue.h"
#include "ApplicationModel/Values/StorageSnapshotValue.h"
#include "ApplicationModel/Values/WatchedFolderValue.h"
#include "ApplicationModel/Values/WorktreeValue.h"
#include "Persistence/SettingsStore.h"
#include "Services/Notifications/NotificationCenterDelegate.h"
#include "Services/Storage/StorageTrend.h"
#include "Services/Storage/ThresholdRecommendationService.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Shared/Logging/Log.h"

#include <QJSEngine>
#include <QPromise>

namespace {

// Spans in seconds, used as the windows of the trend calculations: a day is 24 × 3600 = 86400 and
// a week is 7 × 86400 = 604800.
constexpr double day = 86400;
constexpr double week = 604800;
// The number of points asked for in the week's free-space series.
constexpr int seriesPoints = 180;

// Turns each sample into a map with the keys date, availableBytes and totalBytes, keeping the
// order; QML reads the fields by these names. An empty history gives an empty list.
QVariantList samplesValue(const std::vector<StorageHistorySample>& samples)
{
    QVariantList list;
    list.reserve(qsizetype(samples.size()));
    for (const StorageHistorySample& sample : samples) {
        list.append(QVariantMap{
            {QStringLiteral("date"), sample.date},
            {QStringLiteral("availableBytes"), sample.availableBytes},
            {QStringLiteral("totalBytes"), sample.totalBytes},
        });
    }
    return list;
}

// Copies a vector into a QList of the same element type, keeping the order.
template <class T> QList<T> listOf(const std::vector<T>& values)
{
    return QList<T>(values.cbegin(), values.cend());
}

} // namespace

// Every area is built from *m_services, so m_services must be declared before the areas in the
// class, because members are initialised in declaration order. UpdatesModel, the unreadable-files
// notice and the ticker are owned through Qt parenting instead.
AppModel::AppModel(const AppServices& services, QObject* parent)
    : QObject(parent)
    , m_services(std::make_unique<ModelServices>(services))
    , m_storage(std::make_unique<StorageModel>(*m_services))
    , m_notifications(std::make_unique<NotificationsModel>(*m_services))
    , m_monitoring(std::make_unique<MonitoringModel>(*m_services))
    , m_watchedFolders(std::make_unique<WatchedFoldersModel>(*m_services))
    , m_worktrees(std::make_unique<WorktreesModel>(
          *m_services, [this] { return watchedFolders(); }, [this] { return gitStatusMessage(); }))
    , m_cleanup(std::make_unique<CleanupModel>(*m_services,
                                               CleanupModel::Hooks{
                                                   [this] { return githubStatus(); },
                                                   [this] { return gitStatusMessage(); },
                                                   [this](const QStringList& touchedPaths) {
                                                       // Removals by cleanup pass true, so the worktree
                                                       // list is fetched again afterwards.
                                                       return refreshAfterRemoval(touchedPaths, true);
                                                   },
                                                   [this](const NotificationRequestPayload& payload) {
                                                       // Cleanup's notifications go out through the
                                                       // notifications area.
                                                       return m_notifications->deliver(payload);
                                                   },
                                               }))
    , m_developerFiles(std::make_unique<DeveloperFilesModel>(
          *m_services, [this] { return watchedFolders(); },
          [this](const QStringList& removedPaths) { return refreshAfterRemoval(removedPaths, false); }))
    , m_integrations(std::make_unique<IntegrationsModel>(*m_services))
    , m_updates(new UpdatesModel(m_services->updates, this))
    , m_unreadableFiles(new UnreadableFilesNotice(m_services->unreadableFiles, this))
    , m_relativeTimes(new RelativeTimeTicker(this))
    , m_incidentHandler(std::make_shared<ModelIncidentHandler>(this))
{
    // The derived-value connections listen to this model's own signals, and forwardAreaSignals is
    // what feeds those signals from the areas.
    forwardAreaSignals();
    wireAreaInputs();
    wireDerivedValues();
    for (RowListModel* list : std::initializer_list<RowListModel*>{watchedFolderList(), worktreeList(), vaultEntryList(),
                                                                    developerCandidateList()}) {
        // Each list shares the service clock, and the ticker follows it so its relative times
        // refresh on each tick.
        list->setClock(m_services->clock);
        m_relativeTimes->follow(list);
    }
    // Re-emitting the tick as nowChanged lets bindings on now() re-evaluate.
    connect(m_relativeTimes, &RelativeTimeTicker::ticked, this, &AppModel::nowChanged);
}

AppModel::~AppModel()
{
    // Clears the singleton only if it is this model, so a newer instance is left in place.
    if (s_instance == this)
        s_instance = nullptr;
    // Every loop first, then the event stream and its debouncer.
    m_worktrees->cancelSizing();
    m_watchedFolders->cancelDeferredRescans();
    m_monitoring->stopAll();
    // Waiting on both pools ensures no queued task still uses the delegate or the services reset
    // below.
    m_services->servicePool.waitForDone();
    m_services->cleanupPool.waitForDone();
    m_notificationDelegate.reset();
    m_services->catalog.reset();
    m_services->coordinator.reset();
    m_services->candidateService.reset();
    // Last: no call may be in flight when the scanner goes.
    m_services->scanner.reset();
}

void AppModel::setInstance(AppModel* model)
{
    // Must be called before QML asks for the model, because create() asserts that it is set.
    s_instance = model;
}

AppModel* AppModel::instance()
{
    return s_instance;
}

AppModel* AppModel::create(QQmlEngine*, QJSEngine*)
{
    Q_ASSERT_X(s_instance, "AppModel::create", "main builds the model before QML is loaded");
    // C++ keeps ownership, so the JavaScript engine never deletes a model it did not create.
    QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
    return s_instance;
}

void AppModel::forwardAreaSignals()
{
    connect(m_storage.get(), &StorageModel::storageChanged, this, &AppModel::storageChanged);
    connect(m_storage.get(), &StorageModel::incidentChanged, this, &AppModel::incidentChanged);
    connect(m_storage.get(), &StorageModel::storageHistoryChanged, this, &AppModel::storageHistoryChanged);
    connect(m_storage.get(), &StorageModel::lastStorageErrorChanged, this, &AppModel::lastStorageErrorChanged);
    // A storage incident goes straight to the notifications area.
    connect(m_storage.get(), &StorageModel::incidentRaised, m_notifications.get(), &NotificationsModel::notifyStorageLevel);
    connect(m_notifications.get(), &NotificationsModel::notificationAuthorizationDeniedChanged, this,
            &AppModel::notificationAuthorizationDeniedChanged);
    connect(m_notifications.get(), &NotificationsModel::lastNotificationErrorChanged, this, &AppModel::lastNotificationErrorChanged);
    connect(m_monitoring.get(), &MonitoringModel::isMonitoringChanged, this, &AppModel::isMonitoringChanged);
    // Monitoring's timers drive the storage refresh and a scan of all folders without force.
    connect(m_monitoring.get(), &MonitoringModel::storagePollDue, this, [this] { refreshStorage(); });
    connect(m_monitoring.get(), &MonitoringModel::reconciliationDue, this, [this] { scanAllFolders(false); });
    // Cancelling sizing and pausing monitoring reach the worktree and folder areas, which
    // monitoring does not hold.
    connect(m_monitoring.get(), &MonitoringModel::sizingCancelRequested, m_worktrees.get(), &WorktreesModel::cancelSizing);
    connect(m_monitoring.get(), &MonitoringModel::paused, m_watchedFolders.get(), &WatchedFoldersModel::cancelDeferredRescans);
    connect(m_watchedFolders.get(), &WatchedFoldersModel::watchedFoldersChanged, this, &AppModel::watchedFoldersChanged);
    connect(m_watchedFolders.get(), &WatchedFoldersModel::folderScanResultsChanged, this, &AppModel::folderScanResultsChanged);
    connect(m_watchedFolders.get(), &WatchedFoldersModel::scanningFolderIDsChanged, this, &AppModel::scanningFolderIDsChanged);
    // A changed folder list restarts file system watching.
    connect(m_watchedFolders.get(), &WatchedFoldersModel::watchingShouldRestart, m_monitoring.get(),
            &MonitoringModel::restartFileSystemWatching);
    connect(m_worktrees.get(), &WorktreesModel::worktreesChanged, this, &AppModel::worktreesChanged);
    connect(m_worktrees.get(), &WorktreesModel::isRefreshingWorktreesChanged, this, &AppModel::isRefreshingWorktreesChanged);
    connect(m_worktrees.get(), &WorktreesModel::lastWorktreeRefreshChanged, this, &AppModel::lastWorktreeRefreshChanged);
    connect(m_worktrees.get(), &WorktreesModel::worktreeRefreshErrorChanged, this, &AppModel::worktreeRefreshErrorChanged);
    connect(m_worktrees.get(), &WorktreesModel::sizingProgressChanged, this, &AppModel::sizingProgressChanged);
    connect(m_worktrees.get(), &WorktreesModel::pullRequestCheckChanged, this, &AppModel::pullRequestCheckChanged);
    connect(m_worktrees.get(), &WorktreesModel::isCheckingPullRequestsChanged, this, &AppModel::isCheckingPullRequestsChanged);
    connect(m_worktrees.get(), &WorktreesModel::pinChangeFailed, this, &AppModel::pinChangeFailed);
    connect(m_cleanup.get(), &CleanupModel::receiptsChanged, this, &AppModel::receiptsChanged);
    connect(m_cleanup.get(), &CleanupModel::vaultEntriesChanged, this, &AppModel::vaultEntriesChanged);
    connect(m_cleanup.get(), &CleanupModel::activeCleanupChanged, this, &AppModel::activeCleanupChanged);
    connect(m_cleanup.get(), &CleanupModel::lastReceiptChanged, this, &AppModel::lastReceiptChanged);
    connect(m_cleanup.get(), &CleanupModel::isQuitPendingChanged, this, &AppModel::isQuitPendingChanged);
    connect(m_cleanup.get(), &CleanupModel::readyToQuit, this, &AppModel::readyToQuit);
    connect(m_cleanup.get(), &CleanupModel::vaultRestoreFinished, this, &AppModel::vaultRestoreFinished);
    connect(m_developerFiles.get(), &DeveloperFilesModel::developerCandidatesChanged, this, &AppModel::developerCandidatesChanged);
    connect(m_developerFiles.get(), &DeveloperFilesModel::isScanningDeveloperFilesChanged, this,
            &AppModel::isScanningDeveloperFilesChanged);
    connect(m_developerFiles.get(), &DeveloperFilesModel::hasDiscoveredDeveloperFilesChanged, this,
            &AppModel::hasDiscoveredDeveloperFilesChanged);
    connect(m_integrations.get(), &IntegrationsModel::gitStatusMessageChanged, this, &AppModel::gitStatusMessageChanged);
    connect(m_integrations.get(), &IntegrationsModel::githubStatusChanged, this, &AppModel::githubStatusChanged);
    connect(m_integrations.get(), &IntegrationsModel::gitServicesChanged, this, &AppModel::gitServicesChanged);
}

void AppModel::wireAreaInputs()
{
    // Computed on each call from the current state. The first row of the project list supplies
    // largestProjectName; both names stay empty when there is no folder or no project.
    m_notifications->setLiveValues([this] {
        NotificationPreviewValues values{storage(), estimatedReclaimableBytes(), std::nullopt, std::nullopt};
        if (const auto folder = largestWatchedFolder())
            values.largestFolderName = folder->displayName;
        if (const auto all = projects(); !all.isEmpty())
            values.largestProjectName = all.first().name;
        return values;
    });
    // Monitoring reads the folders through this callback on each use, not as a copy taken now.
    m_monitoring->setWatchedFolders([this] { return watchedFolders(); });
    connect(m_monitoring.get(), &MonitoringModel::pathsInvalidated, m_watchedFolders.get(),
            [this](const QSet<QString>& paths) { m_watchedFolders->handleInvalidatedPaths(paths); });
    // Alerts from a folder scan are handed to the notifications area to deliver in turn.
    connect(m_watchedFolders.get(), &WatchedFoldersModel::folderAlerts, m_notifications.get(),
            [this](const std::vector<NotificationRequestPayload>& alerts) { m_notifications->deliverInTurn(alerts); });
}

void AppModel::wireDerivedValues()
{
    // What reads the thresholds: the reading and every setting behind them.
    const auto thresholdInputsChanged = [this] {
        emit thresholdsChanged();
        emit storageLevelChanged();
        emit menuBarAccessibilityValueChanged();
        emit menuBarSymbolNameChanged();
    };
    // A change in either the reading or the threshold settings re-emits the same four signals.
    connect(this, &AppModel::storageChanged, this, thresholdInputsChanged);
    connect(settings(), &SettingsStore::thresholdsChanged, this, thresholdInputsChanged);
    // The delta, series and projected date are all computed from the history, so all three re-emit
    // together.
    connect(this, &AppModel::storageHistoryChanged, this, [this] {
        emit freeSpaceDeltaChanged();
        emit freeSpaceSeriesChanged();
        emit projectedFullDateChanged();
    });
    // Reclaimable bytes and worktrees needing attention are both computed from the worktree list.
    connect(this, &AppModel::worktreesChanged, this, [this] {
        emit estimatedReclaimableBytesChanged();
        emit worktreesNeedingAttentionChanged();
    });
    connect(this, &AppModel::watchedFoldersChanged, this, &AppModel::largestWatchedFolderChanged);
}

// Stored state.

const std::optional<StorageSnapshot>& AppModel::storage() const { return m_storage->storage(); }
const StorageIncidentTracker& AppModel::incident() const { return m_storage->incident(); }
const std::vector<StorageHistorySample>& AppModel::storageHistory() const { return m_storage->storageHistory(); }
bool AppModel::isMonitoring() const { return m_monitoring->isMonitoring(); }
const std::optional<QString>& AppModel::lastStorageError() const { return m_storage->lastStorageError(); }
const QList<WatchedFolder>& AppModel::watchedFolders() const { return m_watchedFolders->watchedFolders(); }
const QHash<QUuid, DirectoryScanResult>& AppModel::folderScanResults() const { return m_watchedFolders->folderScanResults(); }
const QSet<QUuid>& AppModel::scanningFolderIDs() const { return m_watchedFolders->scanningFolderIDs(); }
const QList<Worktree>& AppModel::worktrees() const { return m_worktrees->worktrees(); }
bool AppModel::isRefreshingWorktrees() const { return m_worktrees->isRefreshingWorktrees(); }
const std::optional<QDateTime>& AppModel::lastWorktreeRefresh() const { return m_worktrees->lastWorktreeRefresh(); }
const std::optional<QString>& AppModel::worktreeRefreshError() const { return m_worktrees->worktreeRefreshError(); }
const std::optional<SizingProgress>& AppModel::sizingProgress() const { return m_worktrees->sizingProgress(); }
const std::optional<QString>& AppModel::pullRequestCheckError() const { return m_worktrees->pullRequestCheckError(); }
bool AppModel::isCheckingPullRequests() const { return m_worktrees->isCheckingPullRequests(); }
const QList<CleanupReceipt>& AppModel::receipts() const { return m_cleanup->receipts(); }
const QList<RecoveryVaultEntry>& AppModel::vaultEntries() const { return m_cleanup->vaultEntries(); }
const QList<CleanupCandidate>& AppModel::developerCandidates() const { return m_developerFiles->developerCandidates(); }
bool AppModel::isScanningDeveloperFiles() const { return m_developerFiles->isScanningDeveloperFiles(); }
bool AppModel::hasDiscoveredDeveloperFiles() const { return m_developerFiles->hasDiscoveredDeveloperFiles(); }
const std::optional<QString>& AppModel::gitStatusMessage() const { return m_integrations->gitStatusMessage(); }
const GitHubIntegrationStatus& AppModel::githubStatus() const { return m_integrations->githubStatus(); }
const std::optional<CleanupProgress>& AppModel::activeCleanup() const { return m_cleanup->activeCleanup(); }
const std::optional<CleanupReceipt>& AppModel::lastReceipt() const { return m_cleanup->lastReceipt(); }
bool AppModel::notificationAuthorizationDenied() const { return m_notifications->notificationAuthorizationDenied(); }
const std::optional<QString>& AppModel::lastNotificationError() const { return m_notifications->lastNotificationError(); }

// Derived values.

StorageThresholds AppModel::thresholds() const
{
    // Without a reading the capacity passed is 0.
    return ThresholdRecommendationService::thresholdsInForce(settings()->thresholdSettings(),
                                                             storage() ? storage()->totalCapacity : 0);
}

StorageLevel AppModel::storageLevel() const
{
    return SummaryValues::storageLevel(storage(), thresholds());
}

std::optional<qint64> AppModel::freeSpaceDelta() const
{
    // Compares free space across the last day (86400 s) up to the service clock's now.
    return StorageTrend::delta(storageHistory(), day, m_services->clock->now());
}

std::vector<StorageHistorySample> AppModel::freeSpaceSeries() const
{
    // The last week, asked for as 180 points.
    return StorageTrend::series(storageHistory(), week, seriesPoints, m_services->clock->now());
}

std::optional<QDateTime> AppModel::projectedFullDate() const
{
    return StorageTrend::projectedFullDate(storageHistory(), week, m_services->clock->now());
}

QList<ProjectUsage> AppModel::projects() const
{
    // Projects are the rows of the worktree area's project list model.
    return m_worktrees->projects()->rows();
}

qint64 AppModel::estimatedReclaimableBytes() const
{
    return SummaryValues::estimatedReclaimableBytes(worktrees());
}

QList<Worktree> AppModel::worktreesNeedingAttention() const
{
    return SummaryValues::worktreesNeedingAttention(worktrees());
}

std::optional<WatchedFolder> AppModel::largestWatchedFolder() const
{
    return SummaryValues::largestWatchedFolder(watchedFolders());
}

QString AppModel::menuBarAccessibilityValue() const
{
    return SummaryValues::menuBarAccessibilityValue(storage(), storageLevel());
}

QString AppModel::menuBarSymbolName() const
{
    return SummaryValues::menuBarSymbolName(storageLevel());
}

QDateTime AppModel::now() const
{
    return m_services->clock->now();
}

// QML's view of the state.

QVariant AppModel::storageValue() const
{
    // Converts the snapshot to its QML value type when one is present.
    return QmlValue::of(storage(), [](const StorageSnapshot& snapshot) { return StorageSnapshotValue(snapshot); });
}

QVariantMap AppModel::incidentValue() const
{
    const StorageIncidentTracker& tracker = incident();
    // QML reads these three keys; the optional times go through QmlValue::of.
    return {
        {QStringLiteral("activeLevel"), toRaw(tracker.activeLevel)},
        {QStringLiteral("lastNotifiedAt"), QmlValue::of(tracker.lastNotifiedAt)},
        {QStringLiteral("snoozedUntil"), QmlValue::of(tracker.snoozedUntil)},
    };
}

QVariantList AppModel::storageHistoryValue() const { return samplesValue(storageHistory()); }
QVariant AppModel::lastStorageErrorValue() const { return QmlValue::of(lastStorageError()); }
WatchedFolderListModel* AppModel::watchedFolderList() const { return m_watchedFolders->list(); }
WorktreeListModel* AppModel::worktreeList() const { return m_worktrees->list(); }
QVariant AppModel::lastWorktreeRefreshValue() const { return QmlValue::of(lastWorktreeRefresh()); }
QVariant AppModel::worktreeRefreshErrorValue() const { return QmlValue::of(worktreeRefreshError()); }
QVariant AppModel::pullRequestCheckErrorValue() const { return QmlValue::of(pullRequestCheckError()); }

QVariant AppModel::sizingProgressValue() const
{
    return QmlValue::of(sizingProgress(), [](SizingProgress progress) { return SizingProgressValue(progress); });
}

CleanupReceiptListModel* AppModel::receiptList() const { return m_cleanup->receiptList(); }
RecoveryVaultEntryListModel* AppModel::vaultEntryList() const { return m_cleanup->vaultList(); }
CleanupCandidateListModel* AppModel::developerCandidateList() const { return m_developerFiles->list(); }
QVariant AppModel::gitStatusMessageValue() const { return QmlValue::of(gitStatusMessage()); }
GitHubStatusValue AppModel::githubStatusValue() const { return GitHubStatusValue(githubStatus()); }

QVariant AppModel::activeCleanupValue() const
{
    return QmlValue::of(activeCleanup(), [](const CleanupProgress& progress) { return CleanupProgressValue(progress); });
}

QVariant AppModel::lastReceiptValue() const
{
    return QmlValue::of(lastReceipt(), [](const CleanupReceipt& receipt) { return CleanupReceiptValue(receipt); });
}

QVariant AppModel::lastNotificationErrorValue() const { return QmlValue::of(lastNotificationError()); }
StorageThresholdsValue AppModel::thresholdsValue() const
{
    // The flag is false only when the mode is not absolute and no reading exists yet, the case
    // where the thresholds came from a capacity of 0.
    return StorageThresholdsValue(thresholds(), settings()->thresholdMode() == ThresholdMode::absolute || storage().has_value());
}
QString AppModel::storageLevelRaw() const { return toRaw(storageLevel()); }
QVariant AppModel::freeSpaceDeltaValue() const { return QmlValue::of(freeSpaceDelta()); }
QVariantList AppModel::freeSpaceSeriesValue() const { return samplesValue(freeSpaceSeries()); }
QVariant AppModel::projectedFullDateValue() const { return QmlValue::of(projectedFullDate()); }
ProjectListModel* AppModel::projectList() const { return m_worktrees->projects(); }

QVariantList AppModel::worktreesNeedingAttentionValue() const
{
    QVariantList list;
    // Each worktree is wrapped as a WorktreeValue inside a QVariant, so QML gets the same form for
    // every row.
    for (const Worktree& worktree : worktreesNeedingAttention())
        list.append(QVariant::fromValue(WorktreeValue(worktree)));
    return list;
}

QVariant AppModel::largestWatchedFolderValue() const
{
    return QmlValue::of(largestWatchedFolder(), [](const WatchedFolder& folder) { return WatchedFolderValue(folder); });
}

// Start-up and service wiring.

QFuture<void> AppModel::start()
{
    // The returned future completes only after the integration refresh at the end of the chain.
    return beginStart().finished;
}

AppModel::StartUp AppModel::beginStart()
{
    // Launch at login is re-read on every call, even when startup has already run; nothing waits
    // for it.
    refreshLaunchAtLogin();
    // A monitor task means startup has already run, so both futures come back already finished.
    if (m_monitoring->hasMonitorTask()) {
        const QFuture<void> done = QtFuture::makeReadyFuture();
        return {done, done};
    }
    // A future takes one continuation, so the caller's wait on `ready` gets a promise of its own.
    auto ready = std::make_shared<QPromise<void>>();
    ready->start();
    // finished is filled in below, once the chain is built.
    StartUp startUp{ready->future(), {}};
    // Each step runs on this object's thread, and unwrap makes the next step wait for the future
    // the step returned. The order is: configure git services, read storage, recover cut-short
    // runs, load persisted state, set up notifications, then start monitoring.
    startUp.finished = m_integrations->configureGitServices()
        .then(this, [this] { return refreshStorage(); })
        .unwrap()
        // Before the receipts are read, so those of runs an earlier process left cut short are among them.
        .then(this, [this] { return m_cleanup->recoverInterruptedRuns(); })
        .unwrap()
        .then(this, [this] { return loadPersistedState(); })
        .unwrap()
        .then(this, [this] {
            installNotificationDelegate();
            return m_notifications->registerCategories();
        })
        .unwrap()
        .then(this, [this, ready] {
            // Monitoring starts only when the settings enable it, but ready is finished either
            // way.
            if (settings()->monitoringEnabled())
                startMonitoring();
            ready->finish();
            // The gh checks can take seconds; nothing of the first appearance waits for them.
            return refreshIntegrations();
        })
        .unwrap();
    return startUp;
}

QFuture<void> AppModel::refreshIntegrations()
{
    return m_integrations->refreshIntegrations();
}

QFuture<void> AppModel::loadPersistedState()
{
    // Holds all four reads, so one pool task loads them together.
    struct Persisted {
        std::vector<StorageHistorySample> history;
        std::vector<WatchedFolder> folders;
        std::vector<CleanupReceipt> receipts;
        std::vector<RecoveryVaultEntry> vaultEntries;
    };
    // The task captures only the store pointers, not this, so the pool thread touches the stores
    // alone; the results are applied back on this object's thread.
    return PoolTask::run(m_services->servicePool, this,
                         [history = m_services->historyStore, folders = m_services->folderStore,
                          receipts = m_services->receiptStore, vault = m_services->vault] {
                             Persisted persisted;
                             persisted.history = history->samples();
                             persisted.folders = folders->folders();
                             persisted.receipts = receipts->all();
                             persisted.vaultEntries = vault->entriesAndUnindexedCopies();
                             return persisted;
                         })
        .then(this, [this](const Persisted& persisted) {
            m_storage->setStorageHistory(persisted.history);
            m_watchedFolders->setWatchedFolders(listOf(persisted.folders));
            m_cleanup->setReceipts(listOf(persisted.receipts));
            m_cleanup->setVaultEntries(listOf(persisted.vaultEntries));
            // Watching restarts after the loaded folders are in place, so it follows the loaded
            // list.
            m_monitoring->restartFileSystemWatching();
        });
}

void AppModel::installNotificationDelegate()
{
    auto delegate = std::make_shared<NotificationCenterDelegate>(m_incidentHandler, m_services->applicationActivator,
                                                                 m_services->fileRevealer);
    // A hook from the services attaches the delegate when one is given; otherwise the delegate
    // attaches itself.
    if (m_services->attachNotificationDelegate)
        m_services->attachNotificationDelegate(delegate);
    else
        delegate->attach();
    // Kept so the delegate lives until the destructor resets it.
    m_notificationDelegate = std::move(delegate);
}

// Monitoring.

void AppModel::startMonitoring() { m_monitoring->startMonitoring(); }
void AppModel::pauseMonitoring() { m_monitoring->pauseMonitoring(); }
void AppModel::toggleMonitoring() { m_monitoring->toggleMonitoring(); }
void AppModel::cancelSizing() { m_worktrees->cancelSizing(); }

// Storage and notifications.

QFuture<void> AppModel::refreshStorage() { return m_storage->refreshStorage(); }
void AppModel::snoozeIncident(qint64 hours) { m_storage->snoozeIncident(hours); }
void AppModel::ignoreCurrentIncident() { m_storage->ignoreCurrentIncident(); }
QFuture<void> AppModel::enableNotifications() { return m_notifications->enableNotifications(); }

QFuture<NotificationAuthorizationStatus> AppModel::notificationAuthorizationStatus()
{
    return m_notifications->notificationAuthorizationStatus();
}

QFuture<std::optional<QString>> AppModel::sendPreviewNotification(NotificationKind kind, double delay)
{
    return m_notifications->sendPreviewNotification(kind, delay);
}

void AppModel::sendPreviewNotification(const QString& kind, double delay)
{
    // A kind string that does not parse is ignored without a message.
    if (const auto known = fromRaw<NotificationKind>(kind))
        sendPreviewNotification(*known, delay);
}

QFuture<void> AppModel::cancelScheduledNotifications(const QStringList& identifiers)
{
    return m_notifications->cancelScheduledNotifications(identifiers);
}

QFuture<QStringList> AppModel::pendingNotificationIdentifiers() { return m_notifications->pendingNotificationIdentifiers(); }
QFuture<int> AppModel::deliveredNotificationCount() { return m_notifications->deliveredNotificationCount(); }
QFuture<void> AppModel::clearDeliveredNotifications() { return m_notifications->clearDeliveredNotifications(); }
NotificationRequestPayload AppModel::notificationPreview(NotificationKind kind) const { return m_notifications->previewPayload(kind); }

QFuture<void> AppModel::setLaunchAtLogin(bool enabled)
{
    // Sets the state on the pool, then reads it back. The setting is stored only when setting
    // succeeds, but the shown value always follows what isEnabled reports, even after a failure.
    return PoolTask::run(m_services->servicePool, this,
                         [service = m_services->launchAtLogin, enabled] {
                             const Result<void> outcome = service->setEnabled(enabled);
                             return std::pair(outcome, service->isEnabled());
                         })
        .then(this, [this, enabled](const std::pair<Result<void>, bool>& answer) {
            if (answer.first)
                settings()->setLaunchAtLogin(enabled);
            else
                qCCritical(Log::app).noquote() << QStringLiteral("Launch at login failed: ") + answer.first.error().description();
            setLaunchAtLoginEnabled(answer.second);
        });
}

QFuture<void> AppModel::refreshLaunchAtLogin()
{
    return PoolTask::run(m_services->servicePool, this, [service = m_services->launchAtLogin] { return service->isEnabled(); })
        .then(this, [this](bool enabled) { setLaunchAtLoginEnabled(enabled); });
}

void AppModel::setLaunchAtLoginEnabled(bool value)
{
    // Emits only on a real change.
    if (m_launchAtLoginEnabled == value)
        return;
    m_launchAtLoginEnabled = value;
    emit launchAtLoginEnabledChanged();
}

// Watched folders.

QFuture<void> AppModel::addWatchedFolder(const QString& path) { return m_watchedFolders->addWatchedFolder(path); }
QFuture<void> AppModel::removeWatchedFolder(const QString& id) { return m_watchedFolders->removeWatchedFolder(QUuid(id)); }
QFuture<void> AppModel::scan(const QString& folderID, bool force) { return m_watchedFolders->scan(QUuid(folderID), force); }
QFuture<void> AppModel::scanAllFolders(bool force) { return m_watchedFolders->scanAllFolders(force); }

QFuture<void> AppModel::importFolders(const QStringList& paths)
{
    // Each add waits for the one before. For paths A and B: add A, then add B, then refresh
    // worktrees with sizes. An empty list only refreshes.
    QFuture<void> added = QtFuture::makeReadyFuture();
    for (const QString& path : paths)
        added = added.then(this, [this, path] { return addWatchedFolder(path); }).unwrap();
    return added.then(this, [this] { return refreshWorktrees(true); }).unwrap();
}

// After a removal.

QFuture<void> AppModel::refreshAfterRemoval(const QStringList& touchedPaths, bool relistWorktrees)
{
    // What held a touched path holds less now: no cached size of it may answer again.
    for (const QString& path : touchedPaths) {
        // Example: a touched path /home/u/p/build drops the cached sizes of that path and of each
        // of its ancestors.
        for (const QString& folder : StandardizedPath::selfAndAncestors(path))
            m_services->scanner->invalidate(folder);
    }
    // The folders are walked once the listing's git commands are over, so no index being
    // rewritten meanwhile lands in their figures.
    return refreshStorage()
        .then(this,
              [this, touchedPaths, relistWorktrees] {
                  // Cleanup passes true and gets a full relisting; developer-file removals only
                  // size again the worktrees holding the paths.
                  if (relistWorktrees)
                      return m_worktrees->refreshAfterRemoval(touchedPaths);
                  m_worktrees->sizeHolding(touchedPaths);
                  return QtFuture::makeReadyFuture();
              })
        .unwrap()
        .then(this, [this, touchedPaths] { m_watchedFolders->rescanFoldersHolding(touchedPaths); });
}

// Worktrees.

QFuture<void> AppModel::refreshWorktrees(bool includeSizes) { return m_worktrees->refreshWorktrees(includeSizes); }
void AppModel::startSizing(bool force) { m_worktrees->startSizing(force); }
QFuture<void> AppModel::refreshRemoteState() { return m_worktrees->refreshRemoteState(); }
QFuture<void> AppModel::togglePin(const QString& worktreeID) { return m_worktrees->togglePin(worktreeID); }

// Cleanup.

CleanupPlan AppModel::makePlan(const Worktree& worktree) const { return m_cleanup->makePlan(worktree); }
QFuture<CleanupPreflightReport> AppModel::preflight(const Worktree& worktree, std::function<void(const QString&)> waitingFor,
                                                   std::stop_token stop)
{
    // The waiting callback and the stop token are passed through to the cleanup area unchanged.
    return m_cleanup->preflight(worktree, std::move(waitingFor), std::move(stop));
}
QFuture<std::optional<CleanupReceipt>> AppModel::execute(const CleanupPlan& plan) { return m_cleanup->execute(plan); }
QFuture<void> AppModel::removeVaultEntry(const RecoveryVaultEntry& entry) { return m_cleanup->removeVaultEntry(entry); }

QFuture<Result<RestoredCopy>> AppModel::restoreVaultEntry(const RecoveryVaultEntry& entry, const QString& to)
{
    return m_cleanup->restoreVaultEntry(entry, to);
}

namespace {

std::optional<RecoveryVaultEntry> vaultEntryWithID(const QList<RecoveryVaultEntry>& entries, const QString& entryID)
{
    // A string that is not a UUID gives a null id, and the null check then keeps it from matching
    // any entry.
    const QUuid id = QUuid::fromString(entryID);
    const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                    [&](const RecoveryVaultEntry& entry) { return !id.isNull() && entry.id == id; });
    return found == entries.cend() ? std::nullopt : std::optional(*found);
}

} // namespace

QFuture<void> AppModel::removeVaultEntry(const QString& entryID)
{
    // An unknown id does nothing and returns an already finished future.
    if (const std::optional<RecoveryVaultEntry> entry = vaultEntryWithID(vaultEntries(), entryID))
        return removeVaultEntry(*entry);
    return QtFuture::makeReadyFuture();
}

QFuture<void> AppModel::restoreVaultEntry(const QString& entryID, const QString& to)
{
    if (const std::optional<RecoveryVaultEntry> entry = vaultEntryWithID(vaultEntries(), entryID))
        return restoreVaultEntry(*entry, to).then([](const Result<RestoredCopy>&) {});
    const QString error = QStringLiteral("The file could not be restored. It is no longer in the Recovery Vault.");
    qCWarning(Log::cleanup).noquote() << QStringLiteral("Restoring from the Recovery Vault failed: %1").arg(error);
    // With no matching entry, listeners still get vaultRestoreFinished, carrying the error and an
    // empty third argument.
    emit vaultRestoreFinished(entryID, error, QString());
    return QtFuture::makeReadyFuture();
}

bool AppModel::isQuitPending() const { return m_cleanup->isQuitPending(); }
void AppModel::requestQuit() { m_cleanup->requestQuit(); }

// Developer files.

QFuture<void> AppModel::refreshDeveloperCandidates() { return m_developerFiles->refreshDeveloperCandidates(); }
QFuture<void> AppModel::removeCandidates(const QList<CleanupCandidate>& candidates) { return m_developerFiles->removeCandidates(candidates); }

QFuture<void> AppModel::removeCandidates(const QStringList& candidateIDs)
{
    QList<CleanupCandidate> chosen;
    // Picks candidates from the current list whose ids were given, in list order; ids not in the
    // list are skipped.
    for (const CleanupCandidate& candidate : developerCandidates()) {
        if (candidateIDs.contains(candidate.id()))
            chosen.append(candidate);
    }
    // candidatesRemoved is emitted only after the removal's future completes.
    return removeCandidates(chosen).then(this, [this] { emit candidatesRemoved(); });
}
