/*
 * Manages the watched folders, their size samples and the pinned worktree paths in one JSON file.
 * Each read loads the whole file, and each change edits it inside a mutate callback, directly or
 * through change. Folders are matched by standardized path when added and by id afterwards.
 * Samples are keyed by folder path, so removing a folder drops its samples, while pinned paths are
 * independent of folders.
 */
#include "Persistence/WatchedFolderStore.h"

#include "Shared/Foundation/StandardizedPath.h"

#include <algorithm>

namespace {

// The last component of a path as the user gave it; a trailing separator is not a component.
QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    // Example: "/home/u/Code//" becomes "/home/u/Code" and yields "Code". A lone "/" survives the
    // loop because of the size check and is returned whole.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    // A path with no separator gives lastIndexOf -1, so mid(0) returns it whole.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

WatchedFolder* findFolder(WatchedFolderFile& file, const QUuid& id)
{
    const auto it = std::find_if(file.folders.begin(), file.folders.end(),
                                 [&](const WatchedFolder& folder) { return folder.id == id; });
    return it == file.folders.end() ? nullptr : &*it;
}

} // namespace

WatchedFolderStore::WatchedFolderStore(JsonFileStoreOptions options)
    : m_store(QString::fromLatin1(fileName), WatchedFolderFile{}, WatchedFolderFile::coding(), options)
    , m_clock(options.clock ? options.clock : SystemClock::shared())
{
}

WatchedFolderFile WatchedFolderStore::load()
{
    return m_store.load();
}

std::vector<WatchedFolder> WatchedFolderStore::folders()
{
    return m_store.load().folders;
}

Result<WatchedFolder> WatchedFolderStore::add(const QString& path)
{
    const QString standardized = StandardizedPath::of(path);
    const auto samePath = [&](const WatchedFolder& folder) { return folder.path == standardized; };
    // A quick check outside the change: an existing folder is returned as it is, and nothing is
    // written.
    const auto stored = m_store.load().folders;
    if (const auto it = std::find_if(stored.begin(), stored.end(), samePath); it != stored.end())
        return *it;

    WatchedFolder added{
        .id = QUuid::createUuid(),
        .displayName = lastPathComponent(path),
        .path = standardized,
        .isEnabled = true,
        .growthAlertEnabled = true,
    };
    std::optional<WatchedFolder> existing;
    // Checked again inside the change, so two adds of one path racing each other append it once.
    auto changed = m_store.mutate([&](WatchedFolderFile& file) {
        if (const auto it = std::find_if(file.folders.begin(), file.folders.end(), samePath); it != file.folders.end())
            existing = *it;
        else
            file.folders.push_back(added);
    });
    if (!changed)
        return std::unexpected(changed.error());
    // When a racing add won, its folder, with its own id, is returned instead of the one built
    // here.
    return existing.value_or(added);
}

Result<void> WatchedFolderStore::remove(const QUuid& id)
{
    return change([&](WatchedFolderFile& file) {
        // Samples are erased first, while the folder's path is still at hand; an unknown id
        // changes nothing.
        if (const auto* folder = findFolder(file, id))
            file.samples.erase(folder->path);
        std::erase_if(file.folders, [&](const WatchedFolder& folder) { return folder.id == id; });
    });
}

Result<void> WatchedFolderStore::update(const WatchedFolder& updated)
{
    return change([&](WatchedFolderFile& file) {
        // An unknown id is ignored and not an error; otherwise every field is replaced by the
        // caller's copy.
        if (auto* folder = findFolder(file, updated.id))
            *folder = updated;
    });
}

Result<std::optional<WatchedFolder>> WatchedFolderStore::recordScan(const QUuid& folderID, const DirectoryScanResult& result, qint64 windowHours)
{
    // The window counts back from the clock, not from the scan time: with 24 hours, samples older
    // than now minus 86,400 seconds are dropped.
    const QDateTime cutoff = m_clock->now().addSecs(-windowHours * 3600);
    auto changed = m_store.mutate([&](WatchedFolderFile& file) {
        auto* folder = findFolder(file, folderID);
        if (!folder)
            return;
        folder->previousSizeBytes = folder->lastKnownSizeBytes;
        folder->lastKnownSizeBytes = result.totalBytes;
        folder->lastScanAt = result.scannedAt;
        if (result.permissionErrorPaths.isEmpty())
            folder->lastScanError.reset();
        else
            folder->lastScanError = QString::number(result.permissionErrorPaths.size()) + QStringLiteral(" item(s) could not be read.");

        auto& samples = file.samples[folder->path];
        samples.push_back({result.scannedAt, result.totalBytes});
        std::erase_if(samples, [&](const SizeSample& sample) { return sample.date < cutoff; });
    });
    if (!changed)
        return std::unexpected(changed.error());
    // The folder is looked up in the file the change returned; an empty result means the id was
    // not found, which is not an error.
    if (const auto* folder = findFolder(*changed, folderID))
        return std::optional<WatchedFolder>(*folder);
    return std::optional<WatchedFolder>();
}

Result<void> WatchedFolderStore::recordScanFailure(const QUuid& folderID, const QString& message)
{
    return change([&](WatchedFolderFile& file) {
        if (auto* folder = findFolder(file, folderID))
            folder->lastScanError = message;
    });
}

std::vector<SizeSample> WatchedFolderStore::samples(const QString& folderPath)
{
    const auto file = m_store.load();
    const auto it = file.samples.find(folderPath);
    return it == file.samples.end() ? std::vector<SizeSample>{} : it->second;
}

QSet<QString> WatchedFolderStore::pinnedWorktreePaths()
{
    const auto paths = m_store.load().pinnedWorktreePaths;
    return QSet<QString>(paths.begin(), paths.end());
}

Result<void> WatchedFolderStore::setPinned(bool pinned, const QString& path)
{
    return change([&](WatchedFolderFile& file) {
        // Pinning appends only an absent path, so the list stays free of duplicates; unpinning
        // removes every copy.
        if (!pinned)
            file.pinnedWorktreePaths.removeAll(path);
        else if (!file.pinnedWorktreePaths.contains(path))
            file.pinnedWorktreePaths.append(path);
    });
}
