/*
 * Reduces storage readings, worktrees and watched folders to summary figures, each computed only
 * from its arguments. Safety verdicts are grouped through disposition(), and the storage level
 * comes from ThresholdRecommendationService.
 */
#include "ApplicationModel/SummaryValues.h"

#include "Services/Storage/ThresholdRecommendationService.h"
#include "Shared/Formatting/ByteFormatting.h"

namespace SummaryValues {

StorageLevel storageLevel(const std::optional<StorageSnapshot>& storage, const StorageThresholds& thresholds)
{
    // Without a reading the level is normal.
    return storage ? ThresholdRecommendationService::level(storage->availableCapacity, thresholds) : StorageLevel::normal;
}

qint64 estimatedReclaimableBytes(const QList<Worktree>& worktrees)
{
    qint64 total = 0;
    // For example, worktrees of 2 GB safe to clean, 1 GB preserved remotely and 5 GB needing
    // review add up to 3 GB.
    for (const Worktree& worktree : worktrees) {
        const SafetyDisposition verdict = disposition(worktree.safety);
        if (verdict == SafetyDisposition::safeToClean || verdict == SafetyDisposition::preservedRemotely)
            total += worktree.sizeBytes;
    }
    return total;
}

QList<Worktree> worktreesNeedingAttention(const QList<Worktree>& worktrees)
{
    QList<Worktree> needing;
    for (const Worktree& worktree : worktrees) {
        const SafetyDisposition verdict = disposition(worktree.safety);
        // Matching worktrees are appended in their input order.
        if (verdict == SafetyDisposition::preserveFirst || verdict == SafetyDisposition::needsReview)
            needing.append(worktree);
    }
    return needing;
}

std::optional<WatchedFolder> largestWatchedFolder(const QList<WatchedFolder>& folders)
{
    std::optional<WatchedFolder> largest;
    for (const WatchedFolder& folder : folders) {
        // The strict greater-than keeps the earlier folder on a tie. Folders with no known size
        // are skipped, so the result stays empty when none has one.
        if (folder.lastKnownSizeBytes && (!largest || *folder.lastKnownSizeBytes > *largest->lastKnownSizeBytes))
            largest = folder;
    }
    return largest;
}

QString menuBarAccessibilityValue(const std::optional<StorageSnapshot>& storage, StorageLevel level)
{
    // Without a reading, the value says storage is still being checked.
    if (!storage)
        return QStringLiteral("Tallowmere: checking storage");
    return QStringLiteral("Tallowmere: %1 free, %2").arg(ByteFormatting::string(storage->availableCapacity), title(level));
}

QString menuBarSymbolName(StorageLevel level)
{
    switch (level) {
    case StorageLevel::normal: return QStringLiteral("internaldrive");
    case StorageLevel::warning: return QStringLiteral("exclamationmark.triangle");
    case StorageLevel::critical: return QStringLiteral("exclamationmark.octagon");
    }
    // Reached only for a value outside the three listed levels, which falls back to the normal
    // symbol.
    return QStringLiteral("internaldrive");
}

} // namespace SummaryValues
