#pragma once

#include "Models/StorageLevel.h"
#include "Models/StorageSnapshot.h"
#include "Models/StorageThresholds.h"
#include "Models/WatchedFolder.h"
#include "Models/Worktree.h"

#include <QList>
#include <QString>

#include <optional>

// The figures the views condense the model's state into. Pure: each is computed afresh from the
// values it is given.
namespace SummaryValues {

// The level of the reading alone (strict comparisons, a threshold of 0 or less never applies),
// without the incident's hysteresis; normal without a reading.
StorageLevel storageLevel(const std::optional<StorageSnapshot>& storage, const StorageThresholds& thresholds);
// The sizes of the worktrees whose verdict is safe to clean or preserved remotely, pinned or not.
qint64 estimatedReclaimableBytes(const QList<Worktree>& worktrees);
// The worktrees, in order, whose work must be preserved or reviewed first.
QList<Worktree> worktreesNeedingAttention(const QList<Worktree>& worktrees);
// The folder of the largest known size, the earlier one on a tie; none when no size is known.
std::optional<WatchedFolder> largestWatchedFolder(const QList<WatchedFolder>& folders);
// What the menu-bar icon says to assistive technologies.
QString menuBarAccessibilityValue(const std::optional<StorageSnapshot>& storage, StorageLevel level);
// The menu-bar icon of a level: a drive while all is well, a warning sign otherwise.
QString menuBarSymbolName(StorageLevel level);

} // namespace SummaryValues
