#pragma once

#include "Models/SafetyDisposition.h"
#include "Shared/Foundation/RawValue.h"

#include <QHashFunctions>

// The verdict on how safe a worktree is to remove. Each raw value is the case name exactly;
// cleanup receipts store it, so these texts are part of a file format.
enum class WorktreeSafety {
    mainWorktree,
    bareRepository,
    activeOrLocked,
    cleanDisposable,
    cleanMerged,
    remotelyPreserved,
    openPullRequest,
    committedButUnpushed,
    dirtyTrackedChanges,
    untrackedChanges,
    detachedWithUniqueCommits,
    sensitiveIgnoredFiles,
    mergeOrRebaseInProgress,
    unresolvedConflicts,
    submoduleRequiresReview,
    unsupportedRemote,
    inaccessible,
    manualReview,
};

QString toRaw(WorktreeSafety safety);
template <> std::optional<WorktreeSafety> fromRaw<WorktreeSafety>(const QString& raw);
template <> std::span<const WorktreeSafety> allCases<WorktreeSafety>();
SafetyDisposition disposition(WorktreeSafety safety);
// The one sentence the views show under the verdict.
QString explanation(WorktreeSafety safety);
// The verdicts that can never be cleaned: main worktree, bare repository, inaccessible.
bool isPermanentlyProtected(WorktreeSafety safety);

inline size_t qHash(WorktreeSafety safety, size_t seed = 0) noexcept
{
    return qHash(toRaw(safety), seed);
}
