#pragma once

#include "App/ModelServices.h"
#include "Features/WatchedFolders/WatchedFolderListModel.h"
#include "Models/WatchedFolder.h"
#include "Models/DirectoryScanResult.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <optional>
#include <vector>

// The watched-folder area of the model: the folders as last loaded, this run's sizing results and
// the folders being sized now, joined into one list for the views. Lives on the GUI thread.
class WatchedFoldersModel final : public QObject {
    Q_OBJECT

public:
    WatchedFoldersModel(ModelServices& services, QObject* parent = nullptr);

    WatchedFolderListModel* list() const { return m_list; }
    const QList<WatchedFolder>& watchedFolders() const { return m_watchedFolders; }
    const QHash<QUuid, DirectoryScanResult>& folderScanResults() const { return m_folderScanResults; }
    const QSet<QUuid>& scanningFolderIDs() const { return m_scanningFolderIDs; }

    void setWatchedFolders(const QList<WatchedFolder>& value);
    void setFolderScanResults(const QHash<QUuid, DirectoryScanResult>& value);
    void setScanningFolderIDs(const QSet<QUuid>& value);

    // Filled in with the watched-folder commands.
    QFuture<void> addWatchedFolder(const QString& path);
    QFuture<void> removeWatchedFolder(const QUuid& id);
    QFuture<void> scan(const QUuid& id, bool force);
    QFuture<void> scanAllFolders(bool force);

signals:
    void watchedFoldersChanged();
    void folderScanResultsChanged();
    void scanningFolderIDsChanged();
    // After adding or removing a folder: the event stream must follow the new list.
    void watchingShouldRestart();

private:
    void updateList();

    ModelServices& m_services;
    WatchedFolderListModel* m_list;
    QList<WatchedFolder> m_watchedFolders;
    QHash<QUuid, DirectoryScanResult> m_folderScanResults;
    QSet<QUuid> m_scanningFolderIDs;
};
