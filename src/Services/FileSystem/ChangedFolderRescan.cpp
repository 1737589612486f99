#include "Services/FileSystem/ChangedFolderRescan.h"

#include <algorithm>

namespace ChangedFolderRescan {

std::vector<WatchedFolder> foldersToRescan(const std::vector<WatchedFolder>& folders, const QSet<QString>& changedPaths,
    double rescanIntervalSeconds, const QDateTime& now)
{
    std::vector<WatchedFolder> due;
    for (const auto& folder : folders) {
        if (!folder.isEnabled || folder.isSnoozed(now))
            continue;
        const bool changed = std::any_of(changedPaths.begin(), changedPaths.end(),
            [&](const QString& path) { return path.startsWith(folder.path); });
        if (!changed)
            continue;
        if (folder.lastScanAt && double(folder.lastScanAt->msecsTo(now)) / 1000.0 < rescanIntervalSeconds)
            continue;
        due.push_back(folder);
    }
    return due;
}

} // namespace ChangedFolderRescan
