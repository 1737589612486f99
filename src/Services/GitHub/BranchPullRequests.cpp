// GitHub: keeps a branch's own pull requests, asks for them alone where a list was cut, picks one.
#include "Services/GitHub/BranchPullRequests.h"

#include <algorithm>

QList<PullRequestInfo> BranchPullRequests::ownedBy(QList<PullRequestInfo> pullRequests, const PushedTo& pushedTo)
{
    pullRequests.removeIf([&pushedTo](const PullRequestInfo& pullRequest) {
        const bool ownerDiffers = pushedTo.owner && pullRequest.headRepositoryOwner
            && pullRequest.headRepositoryOwner->compare(*pushedTo.owner, Qt::CaseInsensitive) != 0;
        if (!pullRequest.isCrossRepository || !pushedTo.askedRepository)
            return ownerDiffers;
        // From the repository asked about: the branch's own where it is pushed there, whatever
        // owner gh names now. From a fork: where it is pushed to a fork, that owner's.
        if (*pushedTo.askedRepository)
            return *pullRequest.isCrossRepository;
        return !*pullRequest.isCrossRepository || ownerDiffers;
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

Result<BranchPullRequests::Own> BranchPullRequests::own(GitHubServicing& github, const QString& branch,
                                                        const PushedTo& pushedTo, const QString& folder,
                                                        const std::optional<QString>& host,
                                                        const std::optional<QString>& repository, std::stop_token stop)
{
    auto listed = github.pullRequests(branch, folder, host, repository, stop);
    if (!listed)
        return std::unexpected(listed.error());
    if (listed->size() < GitHubServicing::PullRequestsListedAtMost)
        return Own{ownedBy(*std::move(listed), pushedTo), false};
    // Full: the branch's own may be among older ones. The host tells a branch's own by
    // "<owner>:<branch>", the owner of the repository it is pushed to.
    const bool named = repository && pushedTo.askedRepository && (*pushedTo.askedRepository || pushedTo.owner);
    if (!named)
        return Own{ownedBy(*std::move(listed), pushedTo), true};
    auto branchOnly = github.branchPullRequests(branch, *pushedTo.askedRepository ? std::nullopt : pushedTo.owner,
                                                folder, host, *repository, std::move(stop));
    if (!branchOnly)
        return std::unexpected(branchOnly.error());
    const bool cut = branchOnly->size() >= GitHubServicing::BranchPullRequestsListedAtMost;
    return Own{ownedBy(*std::move(branchOnly), pushedTo), cut};
}
