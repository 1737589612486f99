// Put-back: taking a worktree off its recovery branch, back to where the run found it.
#pragma once

#include "Services/Cleanup/PutBack/IndexSnapshot.h"
#include "Services/Git/GitCommandRunner.h"

#include <QString>

#include <optional>

// Takes a worktree that a cleanup put on its recovery branch back to where the cleanup found it,
// for a run that ends without removing the worktree.
//
// HEAD goes back by name alone: `symbolic-ref` to the worktree's branch, or `update-ref
// --no-deref` to its commit for a detached start. Neither touches a file or the index nor runs a
// hook, so going back works on a nearly full disk, beside another program's `index.lock` and past
// a post-checkout hook that fails, and files committed on the recovery branch stay in the working
// tree as they are. The index kept before the cleanup changed anything is then written back, so
// what was staged, what not and intent-to-add entries are as before; a commit the run made stays
// on the recovery branch. It is not written back over an index someone changed since the run left
// it, nor when it names an object git no longer has; the outcome then says why, and which files
// are staged otherwise than before. Whatever each step reports, HEAD is read again afterwards, and that
// reading decides.
//
// HEAD goes back only while it is on the recovery branch at the start commit or the run's own
// commit, the worktree's branch still names the start commit (a branch that had no commit still has
// none) and no other worktree has that branch checked out; otherwise the worktree stays and the
// outcome says where it and its work are (`PutBackAdvice`).
//
// The recovery branch is deleted only when the run made it, it still points at the start commit
// (git compares and deletes in one step) and nothing was pushed from it. The worktree's own
// branch never moves.
class WorktreePutBack {
public:
    // Where the run found the worktree, and what the run did with its recovery branch.
    struct Start {
        QString worktreePath;
        // The branch checked out at the start; absent for a detached HEAD.
        std::optional<QString> branch;
        // The commit HEAD named at the start; empty for a branch with no commit yet.
        QString headCommit;
        QString recoveryBranch;
        // The commit the run made on the recovery branch; HEAD at any commit but this one and the
        // start holds commits that someone else made there.
        std::optional<QString> runCommit;
        bool recoveryBranchMadeByRun = false;
        // The recovery branch reached the remote: the local one is kept with its upstream.
        bool pushed = false;
        // The digest of the index entries the run left (`IndexAsLeft::digest`): the
        // kept index is written back only while the index still holds them, never over what
        // someone staged or switched to meanwhile. Absent: written back whatever it holds.
        std::optional<QString> indexLeftDigest;
        // The ref under which git keeps the kept index's versions (`KeptIndexVersions`), named
        // where the kept index is not written back.
        std::optional<QString> keptVersionsRef;
    };

    struct Outcome {
        // HEAD names the start branch again (or, detached, the start commit).
        bool headReturned = false;
        // The kept index is back (true when none was given and HEAD returned).
        bool indexReturned = false;
        // The recovery branch's commit after the put-back; absent when the branch is gone.
        std::optional<QString> recoveryBranchTip;
        // Unless everything returned: where the worktree stands now, and the one command that
        // returns it or where its work is, in words for the user.
        std::optional<QString> standing;
        // The standing names `keptVersionsRef` as where the versions staged before are: it stays.
        bool keptVersionsNamed = false;
        // Not returned only for a moment's reason (HEAD alone in the way, or the kept index could
        // not be written): the put-back done again later finishes it.
        bool finishableLater = false;

        bool returned() const { return headReturned && indexReturned; }
    };

    // The start commit of a worktree whose HEAD is `headSHA`: empty for a branch with no commit
    // yet, which git lists at a commit of zeros.
    static QString startCommit(const std::optional<QString>& headSHA);

    // Never fails: what could not be done is in the outcome. Safe on a worktree that is already
    // back. Runs no program that the repository's configuration names.
    static Outcome putBack(const GitCommandRunner& git, const Start& start, const std::optional<IndexSnapshot>& index);
};
