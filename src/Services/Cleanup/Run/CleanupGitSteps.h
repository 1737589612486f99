// Cleanup run: the git steps that change the repository: branch, stage, commit, push, remove.
#pragma once

#include "Models/GitWorktreeEntry.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/PushAddresses.h"
#include "Services/Git/RemoteFailure.h"
#include "Shared/Errors/Failure.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

// The git steps of a preserve-and-clean that change the repository or prove a change: put the
// worktree on its recovery branch, stage the reviewed files, commit, push, check the remote copy,
// remove the worktree and check that it is gone.
//
// Every step runs git as one child process with a time-out of its own and never retries. No step
// forces anything, skips signing, or touches another branch than the recovery branch; the commit
// and the push run the repository's hooks, the move onto the recovery branch runs none. A
// failing step leaves the repository as the last successful step left it, and the worktree where
// it was: nothing is removed. Taking the worktree back afterwards is `WorktreePutBack`'s job.
//
// Holds no state beyond its collaborators; a run calls the steps one at a time while it holds the
// repository's claim (`ActiveRepositories`).
class CleanupGitSteps {
public:
    // Lists the worktrees of the repository whose main working folder is given.
    using WorktreeListing = std::function<Result<QList<GitWorktreeEntry>>(const QString& repositoryRoot)>;

    // How long a push may take: a server's hooks run while it waits.
    static constexpr Seconds standardPushLimit{180};

    CleanupGitSteps(GitCommandRunner git, WorktreeListing listWorktrees, Seconds pushLimit = standardPushLimit);

    // Leaves the worktree on `plan.recoveryBranch` and returns that name. A branch of that name is
    // created at HEAD; an existing one is reused only when it is already checked out here or points
    // at HEAD's commit. Any other existing branch would carry the worktree's changes away from its
    // own commits, so the step fails with git's refusal to create the branch and changes nothing.
    Result<QString> createRecoveryBranch(const CleanupPlan& plan) const;

    // Whether the repository has a local branch `plan.recoveryBranch` now.
    bool recoveryBranchExists(const CleanupPlan& plan) const;

    // Stages exactly the given paths, relative to `folder`, in which git runs. Each path names one
    // file or folder literally: glob characters and pathspec magic are never interpreted, so
    // nothing that was not reviewed is staged.
    Result<void> stage(const QStringList& paths, const QString& folder) const;

    // Commits what is staged with the plan's message, or with `message` when given. A failure names
    // the step as "git commit", never its message.
    Result<void> commit(const CleanupPlan& plan, const std::optional<QString>& message = std::nullopt) const;

    // Whether the worktree's index differs from HEAD (from nothing, on a branch with no commit
    // yet): `git add` may find nothing to store (a filter, an edit of line endings only), and git
    // then has nothing to commit. Fails with git's error.
    Result<bool> hasStagedChanges(const QString& worktree) const;

    // Publishes `branch` on the plan's remote under the same name, or finds it already there at the
    // local HEAD. A remote branch of that name at any other commit is never overwritten, and no
    // other ref is sent, whatever the user's push settings. A failure says whether the remote
    // refused the update, the repository's pre-push hook stopped it before git sent anything, or
    // git could not use the remote or lost it while sending, and why (`PushFailure`). `watch` is
    // told git's progress output as the push goes and when it stalls.
    Result<void> push(const CleanupPlan& plan, const QString& branch, std::optional<QuietWatch> watch = std::nullopt) const;

    // The plan's remote and the addresses a push to it goes to, for the words shown while it is
    // pushed to: "origin (ssh://host/project.git)". Nothing for a plan without a remote.
    std::optional<QString> pushDestination(const CleanupPlan& plan) const;

    // The commit of the remote's branch `branch`, or nothing when the remote has no such branch or
    // does not answer. Asked where a push to the remote goes (each push URL, when the remote has
    // push URLs of its own), from the worktree, or from the repository's main folder once the
    // worktree is gone; nothing when those places disagree.
    std::optional<QString> remoteSHA(const CleanupPlan& plan, const QString& remote, const QString& branch) const;

    // What the remote holds of `branch` at each place a push to it goes, each asked within
    // `timeout`: the branch's commit, nothing where it has no such branch, or why it did not answer.
    // The places are those of `addresses`, when read already.
    using RemoteBranchAnswer = std::expected<std::optional<QString>, RemoteFailure>;
    QList<RemoteBranchAnswer> remoteBranchAnswers(const CleanupPlan& plan, const QString& remote, const QString& branch,
                                                  Seconds timeout,
                                                  const std::optional<PushAddresses>& addresses = std::nullopt) const;

    // Returns when the plan's remote holds `branch` at `expectedSHA` (at any commit when that is
    // absent) everywhere a push to it goes. A plan without a remote has nothing to verify.
    Result<void> verifyRemote(const CleanupPlan& plan, const QString& branch,
                              const std::optional<QString>& expectedSHA) const;

    // Asks git, from the repository's main folder, to remove the worktree; git's own refusals
    // (changes, untracked files, submodules, a lock, the main worktree) stand. `keptUntracked`:
    // untracked files whose copies are in the Recovery Vault, which git takes as ignored for the
    // removal (`RemovalExcludes`) and removes with the worktree.
    Result<void> removeWorktree(const CleanupPlan& plan, const QStringList& keptUntracked = {}) const;

    // Returns when nothing is left at the worktree's path and git no longer lists it.
    Result<void> verifyRemoval(const CleanupPlan& plan) const;

private:
    // The commit of `branch` at each place a push to the remote goes (`PushAddresses::targets`, of
    // `addresses` when read already), nothing where it has no such branch or does not answer.
    QList<std::optional<QString>> remoteCommits(const CleanupPlan& plan, const QString& remote, const QString& branch,
                                                const std::optional<PushAddresses>& addresses = std::nullopt) const;

    GitCommandRunner m_git;
    WorktreeListing m_listWorktrees;
    Seconds m_pushLimit;
};
