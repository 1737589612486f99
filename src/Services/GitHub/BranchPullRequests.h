// GitHub: which of the pull requests gh lists for a head branch's name are the branch's own.
#pragma once

#include "Models/PullRequestInfo.h"

#include <QList>
#include <QString>

#include <optional>

// `gh pr list --head <branch>` lists the pull requests of every fork's branch of that name. gh
// itself finds a branch's own pull request as "<owner>:<branch>", the owner being that of the
// repository the branch is pushed to; so do these.
namespace BranchPullRequests {

// Those whose head is in `owner`'s repository (owner logins compare without letter case), and
// those whose head owner the service did not say. All of them where `owner` is absent.
QList<PullRequestInfo> ownedBy(QList<PullRequestInfo> pullRequests, const std::optional<QString>& owner);

// The one that stands for the branch: the first open or draft one, else the latest merged one (a
// missing merge date counting as the distant past), else the first listed; none in an empty list.
std::optional<PullRequestInfo> chosen(QList<PullRequestInfo> pullRequests);

} // namespace BranchPullRequests
