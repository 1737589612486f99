#pragma once

#include "Models/SizeSample.h"
#include "Models/WatchedFolder.h"
#include "Persistence/JsonFileStore.h"
#include "Persistence/WatchedFolderFile.h"
#include "Models/DirectoryScanResult.h"
#include "Shared/Errors/Failure.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

// The user's watched folders, their recent size samples and the pinned worktree paths, kept in
// "watched-folders.json". The only writer of that file. Safe from any thread: every change is one
// load-change-save step of the underlying store, so two changes never lose each other's writes.
// A change that cannot be saved fails and is then neither on disk nor served.
class WatchedFolderStore {
public:
    static constexpr auto fileName = "watched-folders.json";

    explicit WatchedFolderStore(JsonFileStoreOptions options = {});

    // The whole document, as stored.
    WatchedFolderFile load();
    // In the order they were added.
    std::vector<WatchedFolder> folders();

    // Adds the folder at the absolute `path`, enabled, with growth alerts on and nothing else set.
    // A folder already watched under the same standardized path is returned as it is, and
    // nothing is written.
    Result<WatchedFolder> add(const QString& path);
    // Removes the folder and its samples. Pinned paths stay. An unknown id changes nothing.
    Result<void> remove(const QUuid& id);
    // Replaces the stored folder that has the same id; an unknown id changes nothing.
    Result<void> update(const WatchedFolder& folder);

    // Records a successful scan: sizes, scan date and error note, plus a sample, keeping only the
    // samples of the `windowHours` before this call. Returns the folder as stored, or nothing
    // when no folder has that id.
    Result<std::optional<WatchedFolder>> recordScan(const QUuid& folderID, const DirectoryScanResult& result, qint64 windowHours);
    // Sets only the folder's scan error.
    Result<void> recordScanFailure(const QUuid& folderID, const QString& message);

    // The samples stored under a folder's path, oldest first; empty when there are none.
    std::vector<SizeSample> samples(const QString& folderPath);

    QSet<QString> pinnedWorktreePaths();
    // Paths are compared character for character, not standardized.
    Result<void> setPinned(bool pinned, const QString& path);

private:
    template <class Body> Result<void> change(Body&& body)
    {
        auto changed = m_store.mutate(std::forward<Body>(body));
        if (!changed)
            return std::unexpected(changed.error());
        return {};
    }

    JsonFileStore<WatchedFolderFile> m_store;
    std::shared_ptr<Clock> m_clock;
};
