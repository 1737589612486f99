/*
 * Keeps one constant table that gives every safety verdict its stored raw text, the disposition
 * that groups it and the sentence shown to the user. Raw values, the list of all cases and parsing
 * come from the same rows, so a verdict added to the enum needs a row here. Permanent protection
 * is derived from the disposition rather than listed, so any verdict whose row says cannotClean is
 * protected.
 */
#include "Models/WorktreeSafety.h"

#include "Shared/Foundation/EnumerationTable.h"

namespace {

struct Row {
    WorktreeSafety value;
    const char* raw;
    SafetyDisposition disposition;
    const char* explanation;
};

using enum WorktreeSafety;
using D = SafetyDisposition;

// Eighteen rows, one per verdict in declaration order; renaming a raw text would stop earlier
// receipts from being read.
constexpr EnumerationTable table{std::array{
    Row{mainWorktree, "mainWorktree", D::cannotClean,
        "This is the repository's main checkout. Tallowmere never removes it."},
    Row{bareRepository, "bareRepository", D::cannotClean,
        "This is a bare repository. It holds Git data, not a working copy."},
    Row{activeOrLocked, "activeOrLocked", D::inUse, "Something is using this worktree, or Git has it locked."},
    Row{cleanDisposable, "cleanDisposable", D::safeToClean, "No changes, no unique commits. Removing it loses nothing."},
    Row{cleanMerged, "cleanMerged", D::safeToClean, "Its commits are already reachable from the remote default branch."},
    Row{remotelyPreserved, "remotelyPreserved", D::preservedRemotely, "Every commit here exists on the remote."},
    Row{openPullRequest, "openPullRequest", D::preservedRemotely, "The branch is pushed and has a pull request."},
    Row{committedButUnpushed, "committedButUnpushed", D::preserveFirst, "It has commits that exist only on this computer."},
    Row{dirtyTrackedChanges, "dirtyTrackedChanges", D::preserveFirst, "Tracked files were edited but not committed."},
    Row{untrackedChanges, "untrackedChanges", D::preserveFirst, "It contains new files that Git is not tracking."},
    Row{detachedWithUniqueCommits, "detachedWithUniqueCommits", D::preserveFirst,
        "HEAD is detached and holds commits no branch points to."},
    Row{sensitiveIgnoredFiles, "sensitiveIgnoredFiles", D::needsReview,
        "It holds ignored files that look like secrets or local configuration."},
    Row{mergeOrRebaseInProgress, "mergeOrRebaseInProgress", D::needsReview,
        "A merge, rebase, or similar operation is unfinished."},
    Row{unresolvedConflicts, "unresolvedConflicts", D::needsReview, "Merge conflicts are still unresolved."},
    Row{submoduleRequiresReview, "submoduleRequiresReview", D::needsReview, "A submodule has its own uncommitted state."},
    Row{unsupportedRemote, "unsupportedRemote", D::needsReview,
        "Tallowmere cannot verify preservation against this remote."},
    Row{inaccessible, "inaccessible", D::cannotClean, "Tallowmere could not read this worktree."},
    Row{manualReview, "manualReview", D::needsReview,
        "Tallowmere is not certain this is safe, so it will not act automatically."},
}};

} // namespace

// Cases come in table order, which matches the enum's declaration order.
template <> std::span<const WorktreeSafety> allCases<WorktreeSafety>() { return table.cases(); }
QString toRaw(WorktreeSafety safety) { return table.raw(safety); }
template <> std::optional<WorktreeSafety> fromRaw<WorktreeSafety>(const QString& raw) { return table.fromRaw(raw); }

SafetyDisposition disposition(WorktreeSafety safety)
{
    // Dispositions group verdicts: dirtyTrackedChanges and untrackedChanges both give
    // preserveFirst.
    return table[safety].disposition;
}

QString explanation(WorktreeSafety safety)
{
    // Explanations are ASCII literals, so Latin-1 conversion is exact.
    return QString::fromLatin1(table[safety].explanation);
}

bool isPermanentlyProtected(WorktreeSafety safety)
{
    // Moving a row's disposition to or from cannotClean changes this answer with no edit here.
    return disposition(safety) == SafetyDisposition::cannotClean;
}
