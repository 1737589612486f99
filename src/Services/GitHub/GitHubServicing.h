#pragma once

#include "Models/PullRequestInfo.h"
#include "Services/GitHub/GitHubIntegrationStatus.h"
#include "Shared/Errors/Failure.h"

#include <QString>

#include <optional>
#include <stop_token>

// All contact with GitHub. Calls block and are safe from any thread.
class GitHubServicing {
public:
    virtual ~GitHubServicing() = default;

    virtual GitHubIntegrationStatus status(std::stop_token stop = {}) = 0;
    // The default branch of the repository checked out in `folder`, or none on any failure.
    virtual std::optional<QString> defaultBranch(const QString& folder, const std::optional<QString>& host,
                                                 std::stop_token stop = {}) = 0;
    // The open or draft pull request of `headBranch`, or none.
    virtual Result<std::optional<PullRequestInfo>> findPullRequest(const QString& headBranch, const QString& folder,
                                                                   const std::optional<QString>& host,
                                                                   std::stop_token stop = {}) = 0;
    // Opens a draft pull request, or returns the open one of `head`; fails with pullRequestCreationFailed.
    virtual Result<PullRequestInfo> createDraftPullRequest(const QString& base, const QString& head, const QString& title,
                                                           const QString& body, const QString& folder,
                                                           const std::optional<QString>& host,
                                                           std::stop_token stop = {}) = 0;
};
