// GitHub: keeps the pull requests of a branch's own owner and picks the one that stands for it.
#include "Services/GitHub/BranchPullRequests.h"

#include <algorithm>

QList<PullRequestInfo> BranchPullRequests::ownedBy(QList<PullRequestInfo> pullRequests, const std::optional<QString>& owner)
{
    if (!owner)
        return pullRequests;
    pullRequests.removeIf([&owner](const PullRequestInfo& pullRequest) {
        return pullRequest.headRepositoryOwner
            && pullRequest.headRepositoryOwner->compare(*owner, Qt::CaseInsensitive) != 0;
    });
    return pullRequests;
}

std::optional<PullRequestInfo> BranchPullRequests::chosen(QList<PullRequestInfo> pullRequests)
{
    const auto open = std::ranges::find_if(pullRequests, [](const PullRequestInfo& pullRequest) {
        return pullRequest.state == PullRequestState::open || pullRequest.isDraft;
    });
    if (open != pullRequests.end())
        return *open;
    if (pullRequests.isEmpty())
        return std::nullopt;
    // The latest merged one; when none is merged, the first gh listed.
    std::ranges::stable_sort(pullRequests, [](const PullRequestInfo& left, const PullRequestInfo& right) {
        if (!right.mergedAt)
            return left.mergedAt.has_value();
        return left.mergedAt && *left.mergedAt > *right.mergedAt;
    });
    return pullRequests.first();
}
