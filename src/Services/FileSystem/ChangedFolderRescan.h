#pragma once

#include "Models/WatchedFolder.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <vector>

// Which watched folders to size afresh after file-system changes: each enabled, not snoozed folder
// that a changed path falls under, unless it was sized less than the rescan interval ago (a folder
// sized exactly one interval ago is rescanned). "Falls under" is a plain prefix test on the
// stored path, so a change in /a/devices also counts for a folder /a/dev: an extra scan costs
// less than a missed one.
namespace ChangedFolderRescan {

// A changed folder held back by the interval, and when its interval ends.
struct HeldBack {
    WatchedFolder folder;
    QDateTime due;
};

// In the order of `folders`.
std::vector<WatchedFolder> foldersToRescan(const std::vector<WatchedFolder>& folders, const QSet<QString>& changedPaths,
    double rescanIntervalSeconds, const QDateTime& now);
// The changed folders that `foldersToRescan` passes over only because they were sized within the
// interval, in the order of `folders`, each with the end of its interval.
std::vector<HeldBack> foldersHeldBack(const std::vector<WatchedFolder>& folders, const QSet<QString>& changedPaths,
    double rescanIntervalSeconds, const QDateTime& now);

} // namespace ChangedFolderRescan
