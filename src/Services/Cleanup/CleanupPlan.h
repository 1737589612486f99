// Cleanup: what a run will preserve of one worktree and how, as the review sheet confirms it.
#pragma once

#include "Models/IgnoredEntry.h"
#include "Models/Worktree.h"
#include "Services/Cleanup/PlanDefaults.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a preserve-and-clean of one worktree will preserve and how. The review sheet may change
// the fields before confirming; the engine takes the confirmed plan as it is.
struct CleanupPlan {
    // The worktree as the model knew it when the plan was made.
    Worktree worktree;
    // Changed tracked files to commit, relative to the worktree folder.
    QStringList trackedPathsToCommit;
    // Untracked files to commit, relative to the worktree folder; never one whose name looks sensitive.
    QStringList untrackedPathsToCommit;
    // Ignored files copied into the Recovery Vault before removal; a folder stands for every file
    // beneath it.
    QList<IgnoredEntry> filesToArchive;
    // Ignored entries that look sensitive, and untracked files that do (`isUntracked`): never part
    // of the preservation commit.
    QList<IgnoredEntry> excludedSensitiveFiles;
    QString commitMessage;
    QString recoveryBranch;
    // Proposed base of the draft pull request; the run resolves its own.
    std::optional<QString> baseBranch;
    // The remote that receives the recovery branch; absent when the work cannot be pushed.
    std::optional<QString> remoteName;
    bool createPullRequest = false;
    int retentionDays = 90;

    static inline const QString defaultCommitMessage = QStringLiteral("chore(tallowmere): preserve worktree before cleanup");

    static CleanupPlan makeDefault(const Worktree& worktree, const PlanDefaults& settings);
    // Where the recovery branch goes: where the user's own `git push` of the worktree's branch goes
    // (a fork, when the settings say so), else the only remote, else origin; none where a plain
    // push has no destination either.
    static std::optional<QString> pushRemote(const Worktree& worktree);

    // Tracked paths, then untracked ones.
    QStringList pathsToCommit() const { return trackedPathsToCommit + untrackedPathsToCommit; }
    // Whether removing the worktree without a preservation commit and push would lose anything.
    bool requiresPreservation() const;

    bool operator==(const CleanupPlan&) const = default;
};
