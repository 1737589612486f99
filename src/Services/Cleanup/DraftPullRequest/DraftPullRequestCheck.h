// Draft pull request: the preflight's word on a draft pull request: where it opens, or why none does.
#pragma once

#include "Models/PullRequestInfo.h"
#include "Models/Worktree.h"
#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"
#include "Services/Cleanup/DraftPullRequest/RemoteBase.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/GitHub/GitHubServicing.h"

#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

// Where the draft pull request of a plan made of a worktree opens (`PullRequestTarget`), or why
// none does. A draft would propose merged work again where a merged pull request holds the
// worktree's HEAD: its last commit is HEAD, or has HEAD in its history. A branch name alone proves
// nothing: a name is used again (`dev`, `patch-1`, a branch kept after its merge), and new work on
// it gets its draft. Where a draft is to be opened, gh is asked for the branch's pull requests in
// the repository the draft would open in, on the host it is on; the one the worktree record already
// knows counts too. Where gh is signed in to hosts, none of which the repository is on, gh is asked
// nothing, and the verdict says so (`PullRequestTarget`).
// Of those, only one whose head is in the repository the branch is pushed to is the branch's own
// (gh lists every fork's branch of the name: `BranchPullRequests`), one from that repository
// itself whatever owner gh names for it now (a project that moved); one whose head owner gh did
// not say counts as well. Where gh's list is full, the branch's own are asked for alone.
// Where gh is not signed in, the record alone decides, and the draft's own call meets that; a list
// gh could not give for another reason (no network, a rate limit, an error of the host's), or one
// cut at its limit that the host could not be asked past, is not known to be empty, and the draft
// is withheld. A merged pull request whose last commit is not here (made on the host, its branch
// deleted) is judged by the commits gh lists for it. One whose commits the host rewrote ("Update
// branch" with a rebase, a maintainer's squash) holds HEAD too where they make HEAD's changes, or
// where the draft's base, as its remote holds it now, holds HEAD's work already (MergedCommits,
// HeadBeyondBase); new work on top, or a commit amended with new content, still gets its draft.
namespace DraftPullRequestCheck {

struct Verdict {
    // Where the draft opens; absent when it is withheld.
    std::optional<PullRequestTarget> target;
    // Why none is opened, as the review says it.
    std::optional<QString> withheld;
};

struct Asking {
    // The plan opens a draft: gh is asked for the branch's pull requests.
    bool asksGitHub = false;
    // Told before gh is asked.
    std::function<void(const QString&)> waitingFor;
    std::stop_token stop;
    // Asks a remote, as the preflight does, for the draft's base as it holds it now; absent: the
    // remote-tracking ref as last fetched tells.
    RemoteBase::AskRemote askRemote;
};

// `reviewed`: the worktree the plan was made of; `head`: its HEAD now; `base`: the branch the
// draft is proposed to.
Verdict judged(const GitCommandRunner& git, GitHubServicing* github, const Worktree& reviewed,
               const std::optional<QString>& head, const QString& base, const Asking& asking);

// What git tells of a merged pull request and HEAD.
enum class Holding {
    // Its head commit is HEAD or has HEAD in its history, or gh did not say its head commit.
    holds,
    // Its head commit is here and is neither: HEAD's changes, or HEAD merged into the base, may
    // still be held by it (MergedCommits::holdsHeadRewritten).
    holdsNot,
    // Its head commit is not in this repository: the commits gh lists for it tell (MergedCommits).
    lastCommitNotHere,
    // Git's question failed otherwise.
    untold,
};

// Whether the merged pull request `pullRequest` holds `head`, asked of git in `folder`.
Holding holdsHead(const GitCommandRunner& git, const QString& folder, const PullRequestInfo& pullRequest,
                  const QString& head);

// "Asking gh for the pull requests of the branch <branch> in <repository>…"
QString waitingText(const QString& branch, const std::optional<QString>& repository);

} // namespace DraftPullRequestCheck
