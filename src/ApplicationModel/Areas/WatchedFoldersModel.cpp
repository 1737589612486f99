#include "ApplicationModel/Areas/WatchedFoldersModel.h"

#include "ApplicationModel/ChangeTest.h"
#include "ApplicationModel/PoolTask.h"
#include "Persistence/SettingsStore.h"
#include "Services/FileSystem/ChangedFolderRescan.h"
#include "Services/Permissions/ReadablePathAuthorization.h"
#include "Services/Storage/FolderAlerts.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Shared/Logging/Log.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace {

constexpr qint64 sampleWindowHours = 24;

template <class T> QList<T> listOf(const std::vector<T>& values)
{
    return QList<T>(values.cbegin(), values.cend());
}

struct AddOutcome {
    Result<WatchedFolder> added;
    std::vector<WatchedFolder> folders;
};

struct ScanOutcome {
    std::optional<DirectoryScanResult> result;
    std::vector<WatchedFolder> folders;
    std::vector<NotificationRequestPayload> alerts;
};

} // namespace

WatchedFoldersModel::WatchedFoldersModel(ModelServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_list(new WatchedFolderListModel(this))
{
}

WatchedFoldersModel::~WatchedFoldersModel()
{
    cancelDeferredRescans();
}

void WatchedFoldersModel::setWatchedFolders(const QList<WatchedFolder>& value)
{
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
    QList<WatchedFolderListModel::Row> rows;
    rows.reserve(m_watchedFolders.size());
    for (const WatchedFolder& folder : m_watchedFolders) {
        const auto result = m_folderScanResults.constFind(folder.id);
        rows.append({folder, result != m_folderScanResults.constEnd() ? std::optional(*result) : std::nullopt,
                     m_scanningFolderIDs.contains(folder.id)});
    }
    m_list->setRows(rows);
}

QFuture<void> WatchedFoldersModel::addWatchedFolder(const QString& path)
{
    return PoolTask::run(m_services.servicePool, this, [store = m_services.folderStore, path] {
               AddOutcome outcome{store->add(path), {}};
               if (outcome.added)
                   outcome.folders = store->folders();
               return outcome;
           })
        .then(this, [this, standardized = StandardizedPath::of(path)](const AddOutcome& outcome) {
            if (!outcome.added) {
                qCCritical(Log::persistence).noquote() << QStringLiteral("Adding folder failed: ") + outcome.added.error().description();
                return QtFuture::makeReadyFuture();
            }
            setWatchedFolders(listOf(outcome.folders));
            emit watchingShouldRestart();
            // Adding a folder already watched sizes it again.
            for (const WatchedFolder& folder : std::as_const(m_watchedFolders)) {
                if (folder.path == standardized)
                    return scan(folder, true);
            }
            return QtFuture::makeReadyFuture();
        })
        .unwrap();
}

QFuture<void> WatchedFoldersModel::removeWatchedFolder(const QUuid& id)
{
    return PoolTask::run(m_services.servicePool, this, [store = m_services.folderStore, id] {
               (void)store->remove(id);
               return store->folders();
           })
        .then(this, [this, id](const std::vector<WatchedFolder>& folders) {
            setWatchedFolders(listOf(folders));
            m_deferredRescans.erase(id);
            auto results = m_folderScanResults;
            results.remove(id);
            setFolderScanResults(results);
            emit watchingShouldRestart();
        });
}

QFuture<void> WatchedFoldersModel::scan(const QUuid& id, bool force)
{
    for (const WatchedFolder& folder : std::as_const(m_watchedFolders)) {
        if (folder.id == id)
            return scan(folder, force);
    }
    return QtFuture::makeReadyFuture();
}

QFuture<void> WatchedFoldersModel::scan(const WatchedFolder& folder, bool force)
{
    if (m_scanningFolderIDs.contains(folder.id))
        return QtFuture::makeReadyFuture();
    // A rescan waiting for the folder's interval to end is replaced by this one.
    m_deferredRescans.erase(folder.id);
    auto scanning = m_scanningFolderIDs;
    scanning.insert(folder.id);
    setScanningFolderIDs(scanning);

    // The settings belong to this thread: read here, before the work leaves it.
    const SettingsStore& settings = *m_services.settings;
    const std::optional<GrowthAlertSettings> alertRule = settings.notificationsEnabled()
        ? std::optional(FolderAlerts::growthRule(settings.growthAbsoluteBytes(), settings.growthRelativeFraction()))
        : std::nullopt;
    return PoolTask::run(m_services.servicePool, this,
               [store = m_services.folderStore, scanner = m_services.scanner, clock = m_services.clock, folder, force, alertRule] {
                   ScanOutcome outcome;
                   const auto failure = [&]() -> std::optional<Failure> {
                       const auto access = ReadablePathAuthorization().beginAccess(folder.path);
                       if (!access)
                           return access.error();
                       const auto sized = scanner->size(folder.path, !force);
                       if (!sized) {
                           access->end();
                           return sized.error();
                       }
                       outcome.result = *sized;
                       const auto recorded = store->recordScan(folder.id, *sized, sampleWindowHours);
                       access->end();
                       if (!recorded)
                           return recorded.error();
                       if (*recorded && alertRule)
                           outcome.alerts = FolderAlerts::alerts(**recorded, store->samples((*recorded)->path), *alertRule, clock->now());
                       return std::nullopt;
                   }();
                   if (failure)
                       (void)store->recordScanFailure(folder.id, failure->description());
                   outcome.folders = store->folders();
                   return outcome;
               })
        .then(this, [this, id = folder.id](const ScanOutcome& outcome) {
            if (outcome.result) {
                auto results = m_folderScanResults;
                results.insert(id, *outcome.result);
                setFolderScanResults(results);
            }
            setWatchedFolders(listOf(outcome.folders));
            auto scanning = m_scanningFolderIDs;
            scanning.remove(id);
            setScanningFolderIDs(scanning);
            if (!outcome.alerts.empty())
                emit folderAlerts(outcome.alerts);
        });
}

QFuture<void> WatchedFoldersModel::scanAllFolders(bool force)
{
    const QDateTime now = m_services.clock->now();
    auto due = std::make_shared<std::vector<WatchedFolder>>();
    for (const WatchedFolder& folder : std::as_const(m_watchedFolders)) {
        if (folder.isEnabled && !folder.isSnoozed(now))
            due->push_back(folder);
    }
    return scanInTurn(due, force);
}

QFuture<void> WatchedFoldersModel::handleInvalidatedPaths(const QSet<QString>& paths)
{
    const double rescanInterval = double(m_services.settings->rescanIntervalMinutes()) * 60.0;
    const std::vector<WatchedFolder> folders(m_watchedFolders.cbegin(), m_watchedFolders.cend());
    const QDateTime now = m_services.clock->now();
    for (const auto& [folder, due] : ChangedFolderRescan::foldersHeldBack(folders, paths, rescanInterval, now))
        deferRescan(folder.id, due);
    return scanInTurn(std::make_shared<std::vector<WatchedFolder>>(
                          ChangedFolderRescan::foldersToRescan(folders, paths, rescanInterval, now)),
        true);
}

QFuture<void> WatchedFoldersModel::rescanFoldersHolding(const QStringList& removedPaths)
{
    const QDateTime now = m_services.clock->now();
    auto due = std::make_shared<std::vector<WatchedFolder>>();
    for (const WatchedFolder& folder : std::as_const(m_watchedFolders)) {
        if (!folder.isEnabled || folder.isSnoozed(now))
            continue;
        if (std::any_of(removedPaths.cbegin(), removedPaths.cend(),
                        [&](const QString& path) { return StandardizedPath::isSameOrDescendant(path, folder.path); }))
            due->push_back(folder);
    }
    return scanInTurn(due, true);
}

void WatchedFoldersModel::cancelDeferredRescans()
{
    // Each wait is stopped first, so the threads end side by side rather than one after another.
    for (auto& [id, deferred] : m_deferredRescans)
        deferred.wait->cancel();
    m_deferredRescans.clear();
}

void WatchedFoldersModel::deferRescan(const QUuid& id, const QDateTime& due)
{
    if (m_deferredRescans.contains(id))
        return;
    const quint64 ticket = ++m_lastDeferredTicket;
    QPointer<WatchedFoldersModel> self(this);
    m_deferredRescans[id] = DeferredRescan{
        ticket, std::make_unique<LoopTask>([self, id, ticket, due, clock = m_services.clock](std::stop_token stop) {
            for (qint64 left = clock->now().msecsTo(due); left > 0; left = clock->now().msecsTo(due)) {
                if (!clock->sleep(std::chrono::milliseconds(left), stop))
                    return;
            }
            QMetaObject::invokeMethod(
                self, [self, id, ticket] {
                    if (self)
                        self->runDeferredRescan(id, ticket);
                },
                Qt::QueuedConnection);
        })};
}

void WatchedFoldersModel::runDeferredRescan(const QUuid& id, quint64 ticket)
{
    const auto found = m_deferredRescans.find(id);
    if (found == m_deferredRescans.end() || found->second.ticket != ticket)
        return;
    m_deferredRescans.erase(found);
    const QDateTime now = m_services.clock->now();
    for (const WatchedFolder& folder : std::as_const(m_watchedFolders)) {
        if (folder.id == id && folder.isEnabled && !folder.isSnoozed(now)) {
            scan(folder, true);
            return;
        }
    }
}

QFuture<void> WatchedFoldersModel::scanInTurn(std::shared_ptr<std::vector<WatchedFolder>> folders, bool force)
{
    if (folders->empty())
        return QtFuture::makeReadyFuture();
    const WatchedFolder next = folders->front();
    folders->erase(folders->begin());
    return scan(next, force).then(this, [this, folders, force] { return scanInTurn(folders, force); }).unwrap();
}
