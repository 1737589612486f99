// The work and ignored entries a worktree gained since its review, against a plan that preserves nothing.
#include "Services/Cleanup/RemovalChecks/GainedWorkCheck.h"

#include <QSet>

#include <algorithm>

namespace {

// The untracked files of the worktree as Git shows it now that the plan neither commits nor keeps
// in the Recovery Vault.
QStringList untrackedLeftIn(const CleanupPlan& plan, const Worktree& inspected)
{
    QSet<QString> taken(plan.untrackedPathsToCommit.cbegin(), plan.untrackedPathsToCommit.cend());
    for (const IgnoredEntry& entry : plan.filesToArchive) {
        if (entry.isUntracked)
            taken.insert(entry.relativePath);
    }
    QStringList left;
    for (const QString& path : inspected.status.untrackedPaths) {
        if (!taken.contains(path))
            left.append(path);
    }
    return left;
}

// Whether the worktree as Git shows it now holds anything that removal without a preservation
// commit and push would lose, by the same rule a plan applies to the worktree it was made from.
// Untracked files the plan keeps in the Recovery Vault are not among it; with `untracked` false,
// no untracked file is.
bool holdsWorkToPreserve(const CleanupPlan& plan, const Worktree& inspected, bool untracked = true)
{
    CleanupPlan fresh;
    fresh.worktree = inspected;
    fresh.trackedPathsToCommit = inspected.status.changedPaths;
    if (untracked)
        fresh.untrackedPathsToCommit = untrackedLeftIn(plan, inspected);
    return fresh.requiresPreservation();
}

// Whether what keeps the worktree is only untracked files that the review already showed and the
// plan leaves out: nothing changed since, and git would refuse the removal.
bool onlyReviewedUntrackedLeftIn(const CleanupPlan& plan, const Worktree& inspected)
{
    const QStringList left = untrackedLeftIn(plan, inspected);
    const QStringList& reviewed = plan.worktree.status.untrackedPaths;
    return !left.isEmpty() && !holdsWorkToPreserve(plan, inspected, false)
        && std::ranges::all_of(left, [&reviewed](const QString& path) { return reviewed.contains(path); });
}

// Whether the worktree now holds an ignored entry that the review never saw, other than rebuildable
// output. Git removes ignored files with the worktree: such a file was neither offered for the
// Recovery Vault nor listed among what disappears.
bool gainedIgnoredEntries(const Worktree& reviewed, const Worktree& inspected)
{
    QSet<QString> seen;
    for (const IgnoredEntry& entry : reviewed.ignoredEntries)
        seen.insert(entry.relativePath);
    return std::ranges::any_of(inspected.ignoredEntries, [&seen](const IgnoredEntry& entry) {
        return entry.classification != IgnoredEntryClass::rebuildable && !seen.contains(entry.relativePath);
    });
}

} // namespace

std::optional<QString> GainedWorkCheck::stop(const CleanupPlan& plan, const Worktree& inspected)
{
    const bool gainedIgnored = gainedIgnoredEntries(plan.worktree, inspected);
    if (!gainedIgnored && !holdsWorkToPreserve(plan, inspected))
        return std::nullopt;
    return !gainedIgnored && onlyReviewedUntrackedLeftIn(plan, inspected) ? untrackedLeftOutText : unpreservedWorkText;
}
