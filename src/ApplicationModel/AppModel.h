#pragma once

#include "ApplicationModel/AppServices.h"
#include "ApplicationModel/Areas/UnreadableFilesNotice.h"
#include "ApplicationModel/Areas/UpdatesModel.h"
#include "ApplicationModel/Lists/CleanupCandidateListModel.h"
#include "ApplicationModel/Lists/CleanupReceiptListModel.h"
#include "ApplicationModel/Lists/ProjectListModel.h"
#include "ApplicationModel/Lists/RecoveryVaultEntryListModel.h"
#include "ApplicationModel/Lists/WatchedFolderListModel.h"
#include "ApplicationModel/Lists/WorktreeListModel.h"
#include "ApplicationModel/ModelServices.h"
#include "ApplicationModel/Values/GitHubStatusValue.h"
#include "ApplicationModel/Values/StorageThresholdsValue.h"
#include "Models/CleanupReceipt.h"
#include "Models/ProjectUsage.h"
#include "Models/RecoveryVaultEntry.h"
#include "Models/SizingProgress.h"
#include "Models/StorageHistorySample.h"
#include "Models/StorageLevel.h"
#include "Models/WatchedFolder.h"
#include "Models/Worktree.h"
#include "Persistence/SettingsStore.h"
#include "Services/BuildOutput/CleanupCandidate.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/CleanupProgress.h"
#include "Services/Cleanup/Run/CleanupPreflightReport.h"
#include "Services/Notifications/NotificationAuthorizationStatus.h"
#include "Services/Notifications/NotificationKind.h"
#include "Services/Notifications/NotificationRequestPayload.h"
#include "Services/Storage/StorageIncidentTracker.h"

#include <QFuture>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class CleanupModel;
class DeveloperFilesModel;
class IntegrationsModel;
class ModelIncidentHandler;
class MonitoringModel;
class NotificationCenterDelegate;
class NotificationsModel;
class QJSEngine;
class RelativeTimeTicker;
class QQmlEngine;
class StorageModel;
class WatchedFoldersModel;
class WorktreesModel;

// The one object the views read and command. It owns every service for the run and one
// collaborator per area (storage, notifications, monitoring, watched folders, worktrees, cleanup,
// developer files, integrations), forwards their state as properties and their commands as
// invokables, and derives the summary values. Lives on the GUI thread, which never calls a
// blocking service: every such call runs on the model's pools and its result is applied here.
//
// Every property notifies only on a real change; derived values notify whenever an input they
// read changes. Absent values reach QML as null, enumerations as their raw values (see Format).
// Commands that C++ controllers await return a QFuture; QML ignores it.
class AppModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(SettingsStore* settings READ settings CONSTANT)
    Q_PROPERTY(UpdatesModel* updates READ updates CONSTANT)
    // The files this run could not read, and where they were set aside.
    Q_PROPERTY(UnreadableFilesNotice* unreadableFiles READ unreadableFiles CONSTANT)
    // A storageSnapshot, or null before the first good reading.
    Q_PROPERTY(QVariant storage READ storageValue NOTIFY storageChanged)
    // {activeLevel, lastNotifiedAt, snoozedUntil}
    Q_PROPERTY(QVariantMap incident READ incidentValue NOTIFY incidentChanged)
    // Each sample as {date, availableBytes, totalBytes}, oldest first.
    Q_PROPERTY(QVariantList storageHistory READ storageHistoryValue NOTIFY storageHistoryChanged)
    Q_PROPERTY(bool isMonitoring READ isMonitoring NOTIFY isMonitoringChanged)
    Q_PROPERTY(QVariant lastStorageError READ lastStorageErrorValue NOTIFY lastStorageErrorChanged)
    Q_PROPERTY(WatchedFolderListModel* watchedFolders READ watchedFolderList CONSTANT)
    Q_PROPERTY(WorktreeListModel* worktrees READ worktreeList CONSTANT)
    Q_PROPERTY(bool isRefreshingWorktrees READ isRefreshingWorktrees NOTIFY isRefreshingWorktreesChanged)
    Q_PROPERTY(QVariant lastWorktreeRefresh READ lastWorktreeRefreshValue NOTIFY lastWorktreeRefreshChanged)
    Q_PROPERTY(QVariant worktreeRefreshError READ worktreeRefreshErrorValue NOTIFY worktreeRefreshErrorChanged)
    // A sizingProgress, or null while no sizing runs.
    Q_PROPERTY(QVariant sizingProgress READ sizingProgressValue NOTIFY sizingProgressChanged)
    // What the last "Check pull requests" could not ask gh about, with gh's words; null when gh
    // answered for every worktree it was asked about.
    Q_PROPERTY(QVariant pullRequestCheckError READ pullRequestCheckErrorValue NOTIFY pullRequestCheckChanged)
    Q_PROPERTY(bool isCheckingPullRequests READ isCheckingPullRequests NOTIFY isCheckingPullRequestsChanged)
    Q_PROPERTY(CleanupReceiptListModel* receipts READ receiptList CONSTANT)
    Q_PROPERTY(RecoveryVaultEntryListModel* vaultEntries READ vaultEntryList CONSTANT)
    Q_PROPERTY(CleanupCandidateListModel* developerCandidates READ developerCandidateList CONSTANT)
    Q_PROPERTY(bool isScanningDeveloperFiles READ isScanningDeveloperFiles NOTIFY isScanningDeveloperFilesChanged)
    Q_PROPERTY(bool hasDiscoveredDeveloperFiles READ hasDiscoveredDeveloperFiles NOTIFY hasDiscoveredDeveloperFilesChanged)
    // A quit was asked for while a cleanup runs: the app quits when the cleanup finishes.
    Q_PROPERTY(bool isQuitPending READ isQuitPending NOTIFY isQuitPendingChanged)
    Q_PROPERTY(QVariant gitStatusMessage READ gitStatusMessageValue NOTIFY gitStatusMessageChanged)
    Q_PROPERTY(GitHubStatusValue githubStatus READ githubStatusValue NOTIFY githubStatusChanged)
    // A cleanupProgress, or null while no cleanup runs.
    Q_PROPERTY(QVariant activeCleanup READ activeCleanupValue NOTIFY activeCleanupChanged)
    // A cleanupReceipt, or null.
    Q_PROPERTY(QVariant lastReceipt READ lastReceiptValue NOTIFY lastReceiptChanged)
    Q_PROPERTY(bool notificationAuthorizationDenied READ notificationAuthorizationDenied
                   NOTIFY notificationAuthorizationDeniedChanged)
    Q_PROPERTY(QVariant lastNotificationError READ lastNotificationErrorValue NOTIFY lastNotificationErrorChanged)

    // Derived values.
    Q_PROPERTY(StorageThresholdsValue thresholds READ thresholdsValue NOTIFY thresholdsChanged)
    // A raw StorageLevel.
    Q_PROPERTY(QString storageLevel READ storageLevelRaw NOTIFY storageLevelChanged)
    // Bytes gained (positive) or lost over the last day, or null.
    Q_PROPERTY(QVariant freeSpaceDelta READ freeSpaceDeltaValue NOTIFY freeSpaceDeltaChanged)
    // The week's samples thinned for the chart, as in storageHistory.
    Q_PROPERTY(QVariantList freeSpaceSeries READ freeSpaceSeriesValue NOTIFY freeSpaceSeriesChanged)
    Q_PROPERTY(QVariant projectedFullDate READ projectedFullDateValue NOTIFY projectedFullDateChanged)
    Q_PROPERTY(ProjectListModel* projects READ projectList CONSTANT)
    Q_PROPERTY(bool launchAtLoginEnabled READ launchAtLoginEnabled NOTIFY launchAtLoginEnabledChanged)
    Q_PROPERTY(qint64 estimatedReclaimableBytes READ estimatedReclaimableBytes NOTIFY estimatedReclaimableBytesChanged)
    // Worktree values, in the model's order.
    Q_PROPERTY(QVariantList worktreesNeedingAttention READ worktreesNeedingAttentionValue
                   NOTIFY worktreesNeedingAttentionChanged)
    // A watchedFolder, or null.
    Q_PROPERTY(QVariant largestWatchedFolder READ largestWatchedFolderValue NOTIFY largestWatchedFolderChanged)
    Q_PROPERTY(QString menuBarAccessibilityValue READ menuBarAccessibilityValue NOTIFY menuBarAccessibilityValueChanged)
    Q_PROPERTY(QString menuBarSymbolName READ menuBarSymbolName NOTIFY menuBarSymbolNameChanged)
    // What texts relative to now are measured from: the model's clock, read afresh on every read;
    // notifies at least once a minute, so such texts move on while shown.
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)

public:
    // Builds what the model owns for the run; reads no file, runs nothing, starts no thread.
    explicit AppModel(const AppServices& services, QObject* parent = nullptr);
    // Stops every loop, then the event stream and its debouncer, waits for both pools, and drops
    // the Git services before the scanner, which may not go while a call is in flight.
    ~AppModel() override;

    // The instance QML is handed; main and the view tests set it before loading QML.
    static void setInstance(AppModel* model);
    static AppModel* instance();
    static AppModel* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // Stored state, for C++.
    SettingsStore* settings() const { return m_services->settings; }
    UpdatesModel* updates() const { return m_updates; }
    UnreadableFilesNotice* unreadableFiles() const { return m_unreadableFiles; }
    UpdateChecking& updateChecker() const { return *m_services->updates; }
    const std::optional<StorageSnapshot>& storage() const;
    const StorageIncidentTracker& incident() const;
    const std::vector<StorageHistorySample>& storageHistory() const;
    bool isMonitoring() const;
    const std::optional<QString>& lastStorageError() const;
    const QList<WatchedFolder>& watchedFolders() const;
    const QHash<QUuid, DirectoryScanResult>& folderScanResults() const;
    const QSet<QUuid>& scanningFolderIDs() const;
    const QList<Worktree>& worktrees() const;
    bool isRefreshingWorktrees() const;
    const std::optional<QDateTime>& lastWorktreeRefresh() const;
    const std::optional<QString>& worktreeRefreshError() const;
    const std::optional<SizingProgress>& sizingProgress() const;
    const std::optional<QString>& pullRequestCheckError() const;
    bool isCheckingPullRequests() const;
    const QList<CleanupReceipt>& receipts() const;
    const QList<RecoveryVaultEntry>& vaultEntries() const;
    const QList<CleanupCandidate>& developerCandidates() const;
    bool isScanningDeveloperFiles() const;
    bool hasDiscoveredDeveloperFiles() const;
    const std::optional<QString>& gitStatusMessage() const;
    const GitHubIntegrationStatus& githubStatus() const;
    const std::optional<CleanupProgress>& activeCleanup() const;
    const std::optional<CleanupReceipt>& lastReceipt() const;
    bool notificationAuthorizationDenied() const;
    const std::optional<QString>& lastNotificationError() const;

    // Derived values, for C++.
    StorageThresholds thresholds() const;
    // The thresholds in force with the names every view gives them.
    StorageThresholdsValue thresholdsValue() const;
    StorageLevel storageLevel() const;
    std::optional<qint64> freeSpaceDelta() const;
    std::vector<StorageHistorySample> freeSpaceSeries() const;
    std::optional<QDateTime> projectedFullDate() const;
    QList<ProjectUsage> projects() const;
    bool launchAtLoginEnabled() const { return m_launchAtLoginEnabled; }
    qint64 estimatedReclaimableBytes() const;
    QList<Worktree> worktreesNeedingAttention() const;
    std::optional<WatchedFolder> largestWatchedFolder() const;
    QString menuBarAccessibilityValue() const;
    QString menuBarSymbolName() const;
    QDateTime now() const;

    // The areas and the services, for the views' controllers and for tests.
    StorageModel& storageArea() const { return *m_storage; }
    NotificationsModel& notificationsArea() const { return *m_notifications; }
    MonitoringModel& monitoringArea() const { return *m_monitoring; }
    WatchedFoldersModel& watchedFoldersArea() const { return *m_watchedFolders; }
    WorktreesModel& worktreesArea() const { return *m_worktrees; }
    CleanupModel& cleanupArea() const { return *m_cleanup; }
    DeveloperFilesModel& developerFilesArea() const { return *m_developerFiles; }
    IntegrationsModel& integrationsArea() const { return *m_integrations; }
    RelativeTimeTicker& relativeTimes() const { return *m_relativeTimes; }
    const ModelServices& services() const { return *m_services; }
    const std::shared_ptr<NotificationCenterDelegate>& notificationDelegate() const { return m_notificationDelegate; }

    // Start-up: does nothing while the capacity loop runs. Otherwise finds git (and gh), reads the
    // storage once, loads the stored state, installs the notification delegate, registers the
    // notification categories, starts monitoring when the settings allow it, and checks the
    // integrations, in that order. Called each time the main window is shown. Its future finishes
    // once the integrations are checked.
    Q_INVOKABLE QFuture<void> start();
    // The same start-up in two parts: `ready` once monitoring has started (the window's first
    // appearance waits only for this), `finished` once the integrations check, which runs beside
    // whatever follows, has ended too.
    struct StartUp {
        QFuture<void> ready;
        QFuture<void> finished;
    };
    StartUp beginStart();
    Q_INVOKABLE QFuture<void> refreshIntegrations();

    Q_INVOKABLE void startMonitoring();
    Q_INVOKABLE void pauseMonitoring();
    Q_INVOKABLE void toggleMonitoring();
    Q_INVOKABLE void cancelSizing();

    Q_INVOKABLE QFuture<void> refreshStorage();
    Q_INVOKABLE void snoozeIncident(qint64 hours);
    Q_INVOKABLE void ignoreCurrentIncident();
    Q_INVOKABLE QFuture<void> enableNotifications();
    QFuture<NotificationAuthorizationStatus> notificationAuthorizationStatus();
    QFuture<std::optional<QString>> sendPreviewNotification(NotificationKind kind, double delay);
    // The kind as its raw value; an unknown one sends nothing.
    Q_INVOKABLE void sendPreviewNotification(const QString& kind, double delay);
    Q_INVOKABLE QFuture<void> cancelScheduledNotifications(const QStringList& identifiers);
    QFuture<QStringList> pendingNotificationIdentifiers();
    QFuture<int> deliveredNotificationCount();
    Q_INVOKABLE QFuture<void> clearDeliveredNotifications();
    // The sample of `kind` with the model's current values (free space, folder, project).
    NotificationRequestPayload notificationPreview(NotificationKind kind) const;
    // Registers or unregisters the autostart entry; keeps the setting and notifies when done.
    Q_INVOKABLE QFuture<void> setLaunchAtLogin(bool enabled);
    // Reads the autostart entry again: the desktop may have turned it off meanwhile.
    Q_INVOKABLE QFuture<void> refreshLaunchAtLogin();

    Q_INVOKABLE QFuture<void> addWatchedFolder(const QString& path);
    // The folder's identifier as text.
    Q_INVOKABLE QFuture<void> removeWatchedFolder(const QString& id);
    Q_INVOKABLE QFuture<void> scan(const QString& folderID, bool force);
    Q_INVOKABLE QFuture<void> scanAllFolders(bool force);
    // What a folder importer's choice does: adds (and sizes) each folder in the given order, one
    // after another, then refreshes the worktrees once with sizes, also when none was chosen.
    Q_INVOKABLE QFuture<void> importFolders(const QStringList& paths);

    Q_INVOKABLE QFuture<void> refreshWorktrees(bool includeSizes);
    Q_INVOKABLE void startSizing(bool force);
    Q_INVOKABLE QFuture<void> refreshRemoteState();
    // The worktree's identifier (its standardized path).
    Q_INVOKABLE QFuture<void> togglePin(const QString& worktreeID);

    CleanupPlan makePlan(const Worktree& worktree) const;
    // See CleanupModel::preflight.
    QFuture<CleanupPreflightReport> preflight(const Worktree& worktree, std::function<void(const QString&)> waitingFor = {},
                                              std::stop_token stop = {});
    QFuture<std::optional<CleanupReceipt>> execute(const CleanupPlan& plan);
    QFuture<void> removeVaultEntry(const RecoveryVaultEntry& entry);
    QFuture<Result<RestoredCopy>> restoreVaultEntry(const RecoveryVaultEntry& entry, const QString& to);
    // The entry's identifier as text; an unknown one is passed over.
    Q_INVOKABLE QFuture<void> removeVaultEntry(const QString& entryID);
    // Copies the entry's stored file to the path `to`; the outcome arrives as `vaultRestoreFinished`,
    // also for an entry no longer in the vault.
    Q_INVOKABLE QFuture<void> restoreVaultEntry(const QString& entryID, const QString& to);
    bool isQuitPending() const;
    // Quits now, or when the running cleanup has finished (`readyToQuit`).
    Q_INVOKABLE void requestQuit();

    Q_INVOKABLE QFuture<void> refreshDeveloperCandidates();
    QFuture<void> removeCandidates(const QList<CleanupCandidate>& candidates);
    // The candidates' identifiers (their paths); unknown ones are passed over. Announces
    // `candidatesRemoved` when done, storage read again included.
    Q_INVOKABLE QFuture<void> removeCandidates(const QStringList& candidateIDs);

signals:
    void storageChanged();
    void incidentChanged();
    void storageHistoryChanged();
    void isMonitoringChanged();
    void lastStorageErrorChanged();
    void watchedFoldersChanged();
    void folderScanResultsChanged();
    void scanningFolderIDsChanged();
    void worktreesChanged();
    void isRefreshingWorktreesChanged();
    void lastWorktreeRefreshChanged();
    void worktreeRefreshErrorChanged();
    void sizingProgressChanged();
    void pullRequestCheckChanged();
    void isCheckingPullRequestsChanged();
    void receiptsChanged();
    void vaultEntriesChanged();
    void developerCandidatesChanged();
    void isScanningDeveloperFilesChanged();
    void hasDiscoveredDeveloperFilesChanged();
    void candidatesRemoved();
    void gitStatusMessageChanged();
    void githubStatusChanged();
    void activeCleanupChanged();
    void lastReceiptChanged();
    void notificationAuthorizationDeniedChanged();
    void lastNotificationErrorChanged();
    // Each time the Git services are built or dropped; every configuration notifies.
    void gitServicesChanged();
    void isQuitPendingChanged();
    void readyToQuit();
    // A restore from the Recovery Vault ended; `error` is empty when the copy was written, and
    // `restored` then is the sentence that says what was made where (a file copied, or a link and
    // where it leads).
    void vaultRestoreFinished(const QString& entryID, const QString& error, const QString& restored);
    // A pin change could not be stored; the row keeps its old pin.
    void pinChangeFailed(const QString& worktreeID, const QString& error);

    void thresholdsChanged();
    void storageLevelChanged();
    void freeSpaceDeltaChanged();
    void freeSpaceSeriesChanged();
    void projectedFullDateChanged();
    void launchAtLoginEnabledChanged();
    void estimatedReclaimableBytesChanged();
    void worktreesNeedingAttentionChanged();
    void largestWatchedFolderChanged();
    void menuBarAccessibilityValueChanged();
    void menuBarSymbolNameChanged();
    void nowChanged();

private:
    // QML's view of the state.
    QVariant storageValue() const;
    QVariantMap incidentValue() const;
    QVariantList storageHistoryValue() const;
    QVariant lastStorageErrorValue() const;
    WatchedFolderListModel* watchedFolderList() const;
    WorktreeListModel* worktreeList() const;
    QVariant lastWorktreeRefreshValue() const;
    QVariant worktreeRefreshErrorValue() const;
    QVariant sizingProgressValue() const;
    QVariant pullRequestCheckErrorValue() const;
    CleanupReceiptListModel* receiptList() const;
    RecoveryVaultEntryListModel* vaultEntryList() const;
    CleanupCandidateListModel* developerCandidateList() const;
    QVariant gitStatusMessageValue() const;
    GitHubStatusValue githubStatusValue() const;
    QVariant activeCleanupValue() const;
    QVariant lastReceiptValue() const;
    QVariant lastNotificationErrorValue() const;
    QString storageLevelRaw() const;
    QVariant freeSpaceDeltaValue() const;
    QVariantList freeSpaceSeriesValue() const;
    QVariant projectedFullDateValue() const;
    ProjectListModel* projectList() const;
    QVariantList worktreesNeedingAttentionValue() const;
    QVariant largestWatchedFolderValue() const;

    // After a cleanup (`relistWorktrees`) or a move to the Trash: drops the cached sizes of the
    // touched paths and of every folder above them, reads storage, lists the worktrees again when
    // asked, then sizes afresh the worktrees and the watched folders that held a touched path.
    // The future ends once those sizings have started.
    QFuture<void> refreshAfterRemoval(const QStringList& touchedPaths, bool relistWorktrees);

    void forwardAreaSignals();
    // What the areas take from each other: live values, the folder list, alerts and changes.
    void wireAreaInputs();
    void wireDerivedValues();
    // Reads the stored history, folders, receipts and vault entries, then restarts the watching.
    QFuture<void> loadPersistedState();
    // A new delegate for the notification center, which holds it weakly; kept here.
    void installNotificationDelegate();
    void setLaunchAtLoginEnabled(bool value);

    static inline AppModel* s_instance = nullptr;

    // Declared first, so it goes last: the areas refer to it.
    std::unique_ptr<ModelServices> m_services;
    std::unique_ptr<StorageModel> m_storage;
    std::unique_ptr<NotificationsModel> m_notifications;
    std::unique_ptr<MonitoringModel> m_monitoring;
    std::unique_ptr<WatchedFoldersModel> m_watchedFolders;
    std::unique_ptr<WorktreesModel> m_worktrees;
    std::unique_ptr<CleanupModel> m_cleanup;
    std::unique_ptr<DeveloperFilesModel> m_developerFiles;
    std::unique_ptr<IntegrationsModel> m_integrations;
    UpdatesModel* m_updates;
    UnreadableFilesNotice* m_unreadableFiles;
    RelativeTimeTicker* m_relativeTimes;
    std::shared_ptr<ModelIncidentHandler> m_incidentHandler;
    std::shared_ptr<NotificationCenterDelegate> m_notificationDelegate;
    bool m_launchAtLoginEnabled = false;
};
