#pragma once

#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/WorktreeInspecting.h"
#include "Shared/Errors/Failure.h"

#include <memory>

// The last look at a worktree before `git worktree remove`: Git must still know it as an ordinary,
// unlocked linked worktree, and every file the user reviewed for the preservation commit must have
// left the list of uncommitted files.
//
// Files that appeared after the review and were never part of the plan are not looked for here:
// `git worktree remove` refuses a worktree with modified or untracked files by itself.
class PreRemovalCheck {
public:
    PreRemovalCheck(GitCommandRunner git, std::shared_ptr<WorktreeInspecting> inspector);

    // Returns when removal may go ahead. Fails with pathMissing (Git no longer lists the worktree,
    // or cannot list at all), worktreeRemovalFailed (it is the main worktree, or the folder is no
    // longer the worktree git lists there), worktreeLocked,
    // the status run's own error, commandFailed with git's warning when the status could not read
    // every folder of the worktree, or commandFailed naming the reviewed files still uncommitted.
    Result<void> assertUnchangedExceptPreservation(const CleanupPlan& plan) const;

private:
    GitCommandRunner m_git;
    std::shared_ptr<WorktreeInspecting> m_inspector;
};
