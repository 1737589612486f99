/*
 * Holds the watched folders, their scan results keyed by folder id, and the ids being scanned now.
 * Whenever any of the three actually changes, it rebuilds the list model's rows. The four commands
 * return futures that are already finished and change no state.
 */
#include "Features/WatchedFolders/WatchedFoldersModel.h"

#include "App/ChangeTest.h"

WatchedFoldersModel::WatchedFoldersModel(ModelServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_list(new WatchedFolderListModel(this))
{
}

void WatchedFoldersModel::setWatchedFolders(const QList<WatchedFolder>& value)
{
    // The list is rebuilt only when assignIfChanged reports a change, so setting an equal list
    // costs nothing.
    if (assignIfChanged(m_watchedFolders, value, this, &WatchedFoldersModel::watchedFoldersChanged))
        updateList();
}

void WatchedFoldersModel::setFolderScanResults(const QHash<QUuid, DirectoryScanResult>& value)
{
    if (assignIfChanged(m_folderScanResults, value, this, &WatchedFoldersModel::folderScanResultsChanged))
        updateList();
}

void WatchedFoldersModel::setScanningFolderIDs(const QSet<QUuid>& value)
{
    if (assignIfChanged(m_scanningFolderIDs, value, this, &WatchedFoldersModel::scanningFolderIDsChanged))
        updateList();
}

void WatchedFoldersModel::updateList()
{
    // The rows follow the order of the watched folders. A result whose id is no folder's is left
    // out, and a folder with no result gets nullopt.
    QList<WatchedFolderListModel::Row> rows;
    rows.reserve(m_watchedFolders.size());
    for (const WatchedFolder& folder : m_watchedFolders) {
        const auto result = m_folderScanResults.constFind(folder.id);
        rows.append({folder, result != m_folderScanResults.constEnd() ? std::optional(*result) : std::nullopt,
                     m_scanningFolderIDs.contains(folder.id)});
    }
    // The whole row list is handed over on every change, not only the rows that differ.
    m_list->setRows(rows);
}

QFuture<void> WatchedFoldersModel::addWatchedFolder(const QString&)
{
    // Already finished, so a continuation chained on it runs without waiting.
    return QtFuture::makeReadyFuture();
}

QFuture<void> WatchedFoldersModel::removeWatchedFolder(const QUuid&)
{
    return QtFuture::makeReadyFuture();
}

QFuture<void> WatchedFoldersModel::scan(const QUuid&, bool)
{
    return QtFuture::makeReadyFuture();
}

QFuture<void> WatchedFoldersModel::scanAllFolders(bool)
{
    return QtFuture::makeReadyFuture();
}
