#pragma once

#include "ApplicationModel/Lists/WatchedFolderListModel.h"
#include "ApplicationModel/LoopTask.h"
#include "ApplicationModel/ModelServices.h"
#include "Models/DirectoryScanResult.h"
#include "Models/WatchedFolder.h"
#include "Services/Notifications/NotificationRequestPayload.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// The watched-folder area of the model: the folders as last loaded, this run's sizing results and
// the folders being sized now, joined into one list for the views. Lives on the GUI thread.
class WatchedFoldersModel final : public QObject {
    Q_OBJECT

public:
    WatchedFoldersModel(ModelServices& services, QObject* parent = nullptr);
    ~WatchedFoldersModel() override;

    WatchedFolderListModel* list() const { return m_list; }
    const QList<WatchedFolder>& watchedFolders() const { return m_watchedFolders; }
    const QHash<QUuid, DirectoryScanResult>& folderScanResults() const { return m_folderScanResults; }
    const QSet<QUuid>& scanningFolderIDs() const { return m_scanningFolderIDs; }

    void setWatchedFolders(const QList<WatchedFolder>& value);
    void setFolderScanResults(const QHash<QUuid, DirectoryScanResult>& value);
    void setScanningFolderIDs(const QSet<QUuid>& value);

    // Adds the folder (or finds it already watched) and sizes it afresh.
    QFuture<void> addWatchedFolder(const QString& path);
    // Removes the folder with its stored samples and this run's result; a store error is ignored.
    QFuture<void> removeWatchedFolder(const QUuid& id);
    // Sizes one folder, bypassing the cache when `force`; returns at once while it is being sized.
    QFuture<void> scan(const QUuid& id, bool force);
    QFuture<void> scan(const WatchedFolder& folder, bool force);
    // Sizes every enabled, not snoozed folder of the list as it is now, one after another.
    QFuture<void> scanAllFolders(bool force);
    // After file-system changes: sizes afresh, one after another, the folders the changes concern.
    // A folder sized within the rescan interval gets one rescan for when its interval ends instead.
    QFuture<void> handleInvalidatedPaths(const QSet<QString>& paths);
    // After something beneath them was removed: sizes afresh, one after another, every enabled, not
    // snoozed folder that held one of `removedPaths`, whenever it was sized last.
    QFuture<void> rescanFoldersHolding(const QStringList& removedPaths);
    // Drops the rescans waiting for their folder's interval to end (monitoring paused).
    void cancelDeferredRescans();
    bool hasDeferredRescan(const QUuid& id) const { return m_deferredRescans.contains(id); }

signals:
    void watchedFoldersChanged();
    void folderScanResultsChanged();
    void scanningFolderIDsChanged();
    // After adding or removing a folder: the event stream must follow the new list.
    void watchingShouldRestart();
    // The alerts of one scan, to deliver in this order (the size alert before the growth alert).
    void folderAlerts(const std::vector<NotificationRequestPayload>& alerts);

private:
    void updateList();
    QFuture<void> scanInTurn(std::shared_ptr<std::vector<WatchedFolder>> folders, bool force);
    // One rescan of the folder at `due`, unless one is waiting already; any scan of the folder
    // that starts first takes its place.
    void deferRescan(const QUuid& id, const QDateTime& due);
    void runDeferredRescan(const QUuid& id, quint64 ticket);

    struct DeferredRescan {
        quint64 ticket = 0;
        std::unique_ptr<LoopTask> wait;
    };

    ModelServices& m_services;
    WatchedFolderListModel* m_list;
    QList<WatchedFolder> m_watchedFolders;
    QHash<QUuid, DirectoryScanResult> m_folderScanResults;
    QSet<QUuid> m_scanningFolderIDs;
    std::map<QUuid, DeferredRescan> m_deferredRescans;
    quint64 m_lastDeferredTicket = 0;
};
