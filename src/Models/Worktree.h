#pragma once

#include "Models/GitOperationInProgress.h"
#include "Models/GitRemote.h"
#include "Models/GitStatusSummary.h"
#include "Models/IgnoredEntry.h"
#include "Models/PullRequestInfo.h"
#include "Models/RemoteTrackingState.h"
#include "Models/WorktreeSafety.h"
#include "Models/WorktreeSource.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Everything known about one Git worktree after inspection. Rebuilt by every inspection and
// never written to disk. Equality compares every field.
struct Worktree {
    // The worktree's folder, as Git lists it.
    QString path;
    QString repositoryRoot;
    // The Git directory shared by all worktrees of the repository.
    QString gitCommonDir;
    // The last path component of the repository root.
    QString repositoryName;
    bool isMain = false;
    bool isBare = false;
    bool isLocked = false;
    std::optional<QString> lockReason;
    bool isPrunable = false;
    std::optional<QString> prunableReason;
    // The checked-out branch's short name.
    std::optional<QString> branch;
    bool isDetached = false;
    std::optional<QString> headSHA;
    GitStatusSummary status;
    std::optional<GitOperationInProgress> operationInProgress;
    // A submodule has state of its own that needs review.
    bool submodulesDirty = false;
    // A submodule was ever set up here (one is populated, or the worktree's Git directory keeps
    // a "modules" folder): git does not remove such a worktree unless forced.
    bool submodulesInitialized = false;
    // The ignored files and folders, by the paths git reports (a wholly ignored folder is one).
    QList<IgnoredEntry> ignoredEntries;
    // File systems mounted at or beneath the folder, relative to it ("." the folder itself).
    QStringList mountPoints;
    // The untracked files (not ignored) whose names look sensitive, or that a link whose name does
    // leads to (`linkedFrom`), measured as ignored entries are (`isUntracked` set). Never committed:
    // the Recovery Vault keeps them instead.
    QList<IgnoredEntry> sensitiveUntrackedEntries;
    QList<GitRemote> remotes;
    RemoteTrackingState tracking;
    // Present only after it was asked for.
    std::optional<PullRequestInfo> pullRequest;
    qint64 sizeBytes = 0;
    // The size is not (yet) an exact measurement.
    bool sizeIsEstimated = false;
    // The newest recent change seen in the worktree.
    std::optional<QDateTime> lastActivity;
    WorktreeSource source = WorktreeSource::unknown;
    bool isPinned = false;
    WorktreeSafety safety = WorktreeSafety::manualReview;
    // The worktree looks in use (recent changes, or locked).
    bool isActive = false;
    std::optional<QString> activityReason;
    std::optional<QString> inspectionError;

    // The standardized path: two spellings of one folder name one worktree.
    QString id() const;
    // The branch, else "detached at" and the short SHA, else "bare", else "unknown".
    QString displayBranch() const;
    QList<IgnoredEntry> sensitiveIgnoredEntries() const;
    // The untracked paths a preservation commit may take: all but the sensitive ones.
    QStringList committableUntrackedPaths() const;
    QList<IgnoredEntry> rebuildableIgnoredEntries() const;
    QList<IgnoredEntry> unknownIgnoredEntries() const;
    // The whole size; whether the verdict allows a clean is the caller's question.
    qint64 reclaimableBytes() const { return sizeBytes; }

    bool operator==(const Worktree&) const = default;
};
