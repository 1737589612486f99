/*
 * Stands in for the gh-backed GitHub service and answers without running anything. Status reports
 * unavailable, the default branch is unknown, and the plain lookups report success with nothing
 * found. Listing a branch's pull requests, reading a pull request's commits and creating a draft
 * all fail with the one stored reason, which `reason()` also exposes.
 */
#pragma once

#include "Services/GitHub/GitHubServicing.h"

// Stands in when no gh executable was found: looks nothing up and cannot create pull requests.
class UnavailableGitHubService final : public GitHubServicing {
public:
    // The reason defaults to gitHubCLINotInstalled; a caller can pass another error to say why gh
    // cannot be used.
    explicit UnavailableGitHubService(TallowmereError reason = TallowmereError::gitHubCLINotInstalled())
        : m_reason(std::move(reason))
    {
    }

    GitHubIntegrationStatus status(std::stop_token = {}) override { return GitHubIntegrationStatus::unavailable(); }
    std::optional<QString> defaultBranch(const QString&, const std::optional<QString>&, std::stop_token = {}) override
    {
        return std::nullopt;
    }
    Result<std::optional<PullRequestInfo>> findPullRequest(const QString&, const QString&, const std::optional<QString>&,
                                                           std::stop_token = {}) override
    {
        // This is a success holding no pull request, not a failure, so a lookup without gh reads
        // as nothing found.
        return std::optional<PullRequestInfo>{};
    }
    Result<QList<PullRequestInfo>> pullRequests(const QString&, const QString&, const std::optional<QString>&,
                                                const std::optional<QString>&, std::stop_token = {}) override
    {
        // An empty list counts as success here, unlike branchPullRequests below, which fails.
        return QList<PullRequestInfo>{};
    }
    // Without gh a branch's pull requests and the commits of one cannot be told; none is not an answer.
    Result<QList<PullRequestInfo>> branchPullRequests(const QString&, const std::optional<QString>&, const QString&,
                                                      const std::optional<QString>&, const QString&,
                                                      std::stop_token = {}) override
    {
        return std::unexpected(Failure(m_reason));
    }
    Result<QList<PullRequestCommit>> pullRequestCommits(const PullRequestInfo&, const QString&, const std::optional<QString>&,
                                           const std::optional<QString>&, std::stop_token = {}) override
    {
        return std::unexpected(Failure(m_reason));
    }
    Result<PullRequestInfo> createDraftPullRequest(const QString&, const QString&, const QString&, const QString&,
                                                   const QString&, const std::optional<QString>&,
                                                   const std::optional<QString>&, std::stop_token = {}) override
    {
        // Every failing call wraps a copy of the same stored reason, so each reports one cause.
        return std::unexpected(Failure(m_reason));
    }

    const TallowmereError& reason() const { return m_reason; }

private:
    TallowmereError m_reason;
};
