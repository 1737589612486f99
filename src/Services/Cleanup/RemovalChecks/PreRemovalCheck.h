// Removal checks: what must not have changed between the commit and the removal.
#pragma once

#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/Inspection/WorktreeInspecting.h"
#include "Shared/Errors/Failure.h"

#include <memory>

// The last look at a worktree before `git worktree remove`: Git must still know it as an ordinary,
// unlocked linked worktree, every file the user reviewed for the preservation commit must have
// left the list of uncommitted files (a file the status shows changed on disk only is judged as the
// run's `git add` read it, through the repository's filters: `ReadThroughFilters`), and no ignored entry may have appeared since the run started
// (rebuildable output aside): git removes ignored files without a word, and such a file (a `.env`
// written while the run pushed) was neither archived nor listed. Nor may a file the index marks
// skip-worktree or assume-unchanged differ from the index: git status hides that change too.
//
// Nothing may lie inside that git would destroy or stop on (`WorktreeSurvey`): another repository,
// a mount, a folder this user cannot empty, a path too long to name.
//
// Modified or untracked files that appeared after the review are not looked for here:
// `git worktree remove` refuses a worktree with those by itself.
class PreRemovalCheck {
public:
    PreRemovalCheck(GitCommandRunner git, std::shared_ptr<WorktreeInspecting> inspector);

    // Returns when removal may go ahead. `ignoredAtStart` holds the ignored entries the run started
    // with. Fails with pathMissing (Git no longer lists the worktree, or cannot list at all),
    // worktreeRemovalFailed (it is the main worktree, the folder is no longer the worktree git lists
    // there, or its ignored files could not be listed), worktreeLocked, the status run's own error,
    // repositoryUnreadable with git's warning when the status could not read every folder of the
    // worktree, worktreeActive naming the reviewed files still uncommitted, the marked files whose
    // changes git status hides or the ignored entries that appeared, or
    // worktreeRemovalFailed naming what `WorktreeSurvey` found (a repository or mount inside, a
    // folder this user cannot empty, a path too long).
    Result<void> assertUnchangedExceptPreservation(const CleanupPlan& plan, const QList<IgnoredEntry>& ignoredAtStart) const;

private:
    GitCommandRunner m_git;
    std::shared_ptr<WorktreeInspecting> m_inspector;
};
