/*
 * Sorts the enabled, unsnoozed watched folders that some changed path lies in into two disjoint
 * lists by the same tests: those due for a rescan, and those held back because their last sizing
 * is younger than the interval.
 */
#include "Services/FileSystem/ChangedFolderRescan.h"

#include "Shared/Foundation/StandardizedPath.h"

#include <algorithm>
#include <cmath>

namespace ChangedFolderRescan {

namespace {

bool concernsFolder(const WatchedFolder& folder, const QSet<QString>& changedPaths, const QDateTime& now)
{
    if (!folder.isEnabled || folder.isSnoozed(now))
        return false;
    return std::any_of(changedPaths.begin(), changedPaths.end(),
                       [&](const QString& path) { return StandardizedPath::isSameOrDescendant(path, folder.path); });
}

bool sizedWithinInterval(const WatchedFolder& folder, double rescanIntervalSeconds, const QDateTime& now)
{
    // A folder never sized is never held back; with a 30 s interval, a scan 29.999 s ago holds it
    // back while one exactly 30 s ago does not.
    return folder.lastScanAt && double(folder.lastScanAt->msecsTo(now)) / 1000.0 < rescanIntervalSeconds;
}

} // namespace

std::vector<WatchedFolder> foldersToRescan(const std::vector<WatchedFolder>& folders, const QSet<QString>& changedPaths,
    double rescanIntervalSeconds, const QDateTime& now)
{
    std::vector<WatchedFolder> due;
    for (const auto& folder : folders) {
        if (concernsFolder(folder, changedPaths, now) && !sizedWithinInterval(folder, rescanIntervalSeconds, now))
            due.push_back(folder);
    }
    return due;
}

std::vector<HeldBack> foldersHeldBack(const std::vector<WatchedFolder>& folders, const QSet<QString>& changedPaths,
    double rescanIntervalSeconds, const QDateTime& now)
{
    std::vector<HeldBack> heldBack;
    for (const auto& folder : folders) {
        if (concernsFolder(folder, changedPaths, now) && sizedWithinInterval(folder, rescanIntervalSeconds, now))
            heldBack.push_back({folder, folder.lastScanAt->addMSecs(qint64(std::ceil(rescanIntervalSeconds * 1000.0)))});
    }
    return heldBack;
}

} // namespace ChangedFolderRescan
