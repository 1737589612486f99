// Removal checks: whether a remote holds a worktree's commit now, asked of the remote itself.
#pragma once

#include "Models/Worktree.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/RemoteFailure.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

// Whether a remote holds a worktree's commit now, asked of the remote itself. The remote-tracking
// refs tell only what a remote held at the last fetch: a branch deleted there since (its
// "origin/tmp" still here) or rewritten leaves them claiming a commit the remote no longer has,
// and the next `git fetch --prune` and gc drop it here too.
//
// The remote holds the commit when one of its branches or tags points at it, or points at a
// commit that one of this repository's refs points at and that contains it (the history of a
// commit is the same wherever it is). A tip this repository has not fetched tells nothing, so
// a commit merged into a branch that has moved on there since the last fetch is not confirmed.
namespace RemoteCommitCheck {

// What the remotes said of a commit.
enum class Answer {
    // One of them holds it.
    holds,
    // One answered at least, and none holds it (or the local refs could not be read).
    doesNotConfirm,
    // None answered: the remote-tracking refs, as of the last fetch, are all that tell.
    unanswered,
};

// Whether the remote is asked before the worktree goes, for a `commit` the remote-tracking refs
// place on a remote. A worktree on a branch always: the review says its commits are on the remote,
// and a branch deleted there after its merge leaves its remote-tracking ref here until the next
// fetch. A detached HEAD only when no local branch or tag contains its commit (once the worktree is
// gone, nothing else would keep it); true when the local refs cannot be read. Reads local refs only.
bool isNeeded(const GitCommandRunner& git, const Worktree& worktree, const QString& commit);

// Asks `remote` the read-only question `arguments` (a `git ls-remote`, run in the worktree's folder
// where it reaches the network); `what` says what is asked, for the words shown meanwhile. `stop`
// ends the question early, its answer no longer needed; safe to call from several threads at once.
using AskRemote = std::function<RemoteAnswer(const QString& remote, const QStringList& arguments, const QString& what,
                                             std::stop_token stop)>;

// What the remotes said, and why the first one asked did not answer, where none did.
struct Outcome {
    Answer answer = Answer::doesNotConfirm;
    QString silentRemote;
    std::optional<RemoteFailure> silence;
};

// Asks the remotes whose remote-tracking refs contain `commit` (the worktree's tracking remote
// first; every remote of the worktree when no such ref maps to one) through `askRemote`, side by
// side, so that remotes that do not answer cost together what one does; the others' questions end
// once one confirms.
Outcome ask(const GitCommandRunner& git, const Worktree& worktree, const QString& commit, const AskRemote& askRemote);

// The review's and the receipt's words for a worktree on `branch` cleaned on what the last fetch
// told, because `remote` did not answer (`silence`): what it did, that the last fetch told, which
// branch keeps the commits, what to do and git's words.
QString checkedAgainstLastFetchText(const QString& branch, const QString& remote, const RemoteFailure& silence);

} // namespace RemoteCommitCheck
