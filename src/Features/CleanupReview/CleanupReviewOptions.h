#pragma once

#include "Services/Cleanup/CleanupPlan.h"

#include <QString>

// The four choices the review offers before a preserve-and-clean starts, and what they make of
// the plan the review was opened with.
struct CleanupReviewOptions {
    // Both start on, whatever the settings say: the review lists what they cover.
    bool includeUntracked = true;
    bool includeSensitiveInVault = true;
    bool createPullRequest = true;
    QString commitMessage = CleanupPlan::defaultCommitMessage;

    // The plan the run gets: the untracked files of the reviewed worktree but the sensitive ones
    // (or none), every sensitive ignored entry and untracked file for the Recovery Vault, folders
    // included (or none; sizes are the vault's to judge, file by file), a pull request only where
    // one may be opened (GitHub signed in, and the review offering one), and the message exactly as
    // typed. Everything else stays as the plan had it.
    CleanupPlan applied(CleanupPlan plan, bool pullRequestAllowed) const;

    // Whether the run may start with these choices: a blank message would stop the run at its
    // commit, after the recovery branch was made, so it is refused whenever there is something
    // to commit.
    bool allowsStart(const CleanupPlan& plan) const;
    // The reason allowsStart refuses: something to commit and a blank message.
    bool lacksCommitMessage(const CleanupPlan& plan) const;
    // Untracked files left out of the commit stay in the worktree, and git refuses to remove a
    // worktree that holds any: the run would preserve the work and keep the worktree.
    bool leavesUntrackedFiles(const CleanupPlan& plan) const;
    // Untracked files that look sensitive stay in the worktree: never committed, and not copied to
    // the Recovery Vault either.
    bool leavesSensitiveUntrackedFiles(const CleanupPlan& plan) const;

    bool operator==(const CleanupReviewOptions&) const = default;
};
