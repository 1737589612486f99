// GitHub: which of the pull requests gh lists for a head branch's name are the branch's own.
#pragma once

#include "Models/PullRequestInfo.h"
#include "Services/GitHub/GitHubServicing.h"

#include <QList>
#include <QString>

#include <optional>
#include <stop_token>

// `gh pr list --head <branch>` lists the pull requests of every fork's branch of that name. gh
// itself finds a branch's own as it labels a pull request's head: "<branch>" for one from the
// repository it asked about (`isCrossRepository` false), "<owner>:<branch>" for one from a fork;
// and it asks for "<branch>" where the branch is pushed to that repository, for "<owner>:<branch>"
// where it is pushed to another, the owner being that repository's. So do these. A repository that
// moved (renamed, or handed to an organisation) is still reached at its old address, and gh names
// its branches' owner as it is now: only pull requests from forks are told apart by their owner.
namespace BranchPullRequests {

// Where the branch is pushed, beside the repository gh is asked about.
struct PushedTo {
    // The owner of the repository the branch is pushed to, as its push address names it; absent
    // where it names none.
    std::optional<QString> owner;
    // Whether that repository is the one gh is asked about; absent where that cannot be told.
    std::optional<bool> askedRepository;

    bool operator==(const PushedTo&) const = default;
};

// Those that are the branch's own: where both the pull request and `pushedTo` say whether it is from
// the repository asked about, by gh's rule above; otherwise those whose head is in `pushedTo.owner`'s
// repository (owner logins compare without letter case), and those whose head owner the service did
// not say. All of them where the owner is absent too.
QList<PullRequestInfo> ownedBy(QList<PullRequestInfo> pullRequests, const PushedTo& pushedTo);

// The one that stands for the branch: the first open or draft one, else the latest merged one (a
// missing merge date counting as the distant past), else the first listed; none in an empty list.
std::optional<PullRequestInfo> chosen(QList<PullRequestInfo> pullRequests);

// The branch's own pull requests in `repository`, as far as gh can tell them.
struct Own {
    QList<PullRequestInfo> pullRequests;
    // gh's list may have left out some of them: it was cut at its limit, and the host could not be
    // asked for the branch's own alone (no repository or owner to name, or that list was full too).
    bool cut = false;
};

// The branch's own pull requests (ownedBy) among those gh lists for its name in `repository`
// (GitHubServicing::pullRequests); where that list is full (it may have been cut), those the host
// lists for the branch alone instead (GitHubServicing::branchPullRequests): a larger limit would
// only move the cut.
// Fails as either question does.
Result<Own> own(GitHubServicing& github, const QString& branch, const PushedTo& pushedTo, const QString& folder,
                const std::optional<QString>& host, const std::optional<QString>& repository,
                std::stop_token stop = {});

} // namespace BranchPullRequests
