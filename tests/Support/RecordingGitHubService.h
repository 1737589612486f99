/*
 * Stands in for GitHubServicing with canned answers. Each answering method appends its arguments
 * to a list for that method, then returns whatever the matching setter last stored. One mutex
 * guards all of this state, so the code under test may call from worker threads while the test
 * sets answers or reads questions. The getters return copies taken under the lock. status() and
 * findPullRequest() return fixed answers and record nothing. Until a test sets them, the default
 * branch is absent, every list comes back empty, and draft creation fails.
 */
#pragma once

#include "Services/GitHub/GitHubServicing.h"

#include <QList>

#include <mutex>

// A GitHub service that talks to nothing: answers the default-branch question, the lists of a
// branch's pull requests, the commits of a pull request and the draft pull request call as the
// test sets them up, and remembers every question asked.
class RecordingGitHubService final : public GitHubServicing {
public:
    // One record for each defaultBranch call, holding exactly the arguments it received.
    struct DefaultBranchQuestion {
        QString folder;
        std::optional<QString> host;
    };
    struct PullRequestsQuestion {
        QString headBranch;
        QString folder;
        std::optional<QString> host;
        std::optional<QString> repository;
    };
    // Unlike PullRequestsQuestion, it also records the fork owner, and its repository is always
    // given, never optional.
    struct BranchPullRequestsQuestion {
        QString headBranch;
        std::optional<QString> forkOwner;
        QString folder;
        std::optional<QString> host;
        QString repository;
    };
    // Holds a copy of the pull request whose commits were asked for.
    struct CommitsQuestion {
        PullRequestInfo pullRequest;
        QString folder;
        std::optional<QString> host;
        std::optional<QString> repository;
    };
    // One record for each createDraftPullRequest call, with the fields in the call's argument
    // order.
    struct PullRequestRequest {
        QString base;
        QString head;
        QString title;
        QString body;
        QString folder;
        std::optional<QString> host;
        std::optional<QString> repository;
    };

    // Every later defaultBranch call gets this value until it is set again. std::nullopt makes the
    // answer "no default branch".
    void setDefaultBranch(std::optional<QString> branch)
    {
        std::lock_guard lock(m_mutex);
        m_defaultBranch = std::move(branch);
    }
    // An error stored here makes every later pullRequests call fail with it.
    void setPullRequests(Result<QList<PullRequestInfo>> pullRequests)
    {
        std::lock_guard lock(m_mutex);
        m_pullRequests = std::move(pullRequests);
    }
    void setBranchPullRequests(Result<QList<PullRequestInfo>> pullRequests)
    {
        std::lock_guard lock(m_mutex);
        m_branchPullRequests = std::move(pullRequests);
    }
    void setPullRequestCommits(Result<QList<PullRequestCommit>> commits)
    {
        std::lock_guard lock(m_mutex);
        m_commits = std::move(commits);
    }
    // Replaces the default answer, which is a failure; a stored PullRequestInfo makes draft
    // creation succeed.
    void setPullRequestResult(Result<PullRequestInfo> result)
    {
        std::lock_guard lock(m_mutex);
        m_pullRequest = std::move(result);
    }

    // Always unavailable, whatever a test sets, and the call is not recorded.
    GitHubIntegrationStatus status(std::stop_token = {}) override { return GitHubIntegrationStatus::unavailable(); }
    std::optional<QString> defaultBranch(const QString& folder, const std::optional<QString>& host,
                                         std::stop_token = {}) override
    {
        std::lock_guard lock(m_mutex);
        // The question is recorded before the answer is returned, so a test can check the
        // arguments even when the canned answer is a failure.
        m_defaultBranchQuestions.append({folder, host});
        return m_defaultBranch;
    }
    // Not recorded: it always succeeds with an empty optional, meaning no pull request was found.
    Result<std::optional<PullRequestInfo>> findPullRequest(const QString&, const QString&, const std::optional<QString>&,
                                                           std::stop_token = {}) override
    {
        return std::optional<PullRequestInfo>{};
    }
    Result<QList<PullRequestInfo>> pullRequests(const QString& headBranch, const QString& folder,
                                                const std::optional<QString>& host,
                                                const std::optional<QString>& repository, std::stop_token = {}) override
    {
        std::lock_guard lock(m_mutex);
        m_pullRequestsQuestions.append({headBranch, folder, host, repository});
        return m_pullRequests;
    }
    Result<QList<PullRequestInfo>> branchPullRequests(const QString& headBranch, const std::optional<QString>& forkOwner,
                                                      const QString& folder, const std::optional<QString>& host,
                                                      const QString& repository, std::stop_token = {}) override
    {
        std::lock_guard lock(m_mutex);
        m_branchPullRequestsQuestions.append({headBranch, forkOwner, folder, host, repository});
        return m_branchPullRequests;
    }
    Result<QList<PullRequestCommit>> pullRequestCommits(const PullRequestInfo& pullRequest, const QString& folder,
                                                        const std::optional<QString>& host,
                                                        const std::optional<QString>& repository,
                                                        std::stop_token = {}) override
    {
        std::lock_guard lock(m_mutex);
        m_commitsQuestions.append({pullRequest, folder, host, repository});
        return m_commits;
    }
    Result<PullRequestInfo> createDraftPullRequest(const QString& base, const QString& head, const QString& title,
                                                   const QString& body, const QString& folder,
                                                   const std::optional<QString>& host,
                                                   const std::optional<QString>& repository, std::stop_token = {}) override
    {
        std::lock_guard lock(m_mutex);
        m_pullRequestRequests.append({base, head, title, body, folder, host, repository});
        return m_pullRequest;
    }

    // Returns a copy taken under the lock, so the test can go through it while service calls still
    // append.
    QList<DefaultBranchQuestion> defaultBranchQuestions() const
    {
        std::lock_guard lock(m_mutex);
        return m_defaultBranchQuestions;
    }
    QList<PullRequestsQuestion> pullRequestsQuestions() const
    {
        std::lock_guard lock(m_mutex);
        return m_pullRequestsQuestions;
    }
    QList<BranchPullRequestsQuestion> branchPullRequestsQuestions() const
    {
        std::lock_guard lock(m_mutex);
        return m_branchPullRequestsQuestions;
    }
    QList<CommitsQuestion> commitsQuestions() const
    {
        std::lock_guard lock(m_mutex);
        return m_commitsQuestions;
    }
    QList<PullRequestRequest> pullRequestRequests() const
    {
        std::lock_guard lock(m_mutex);
        return m_pullRequestRequests;
    }

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    std::optional<QString> m_defaultBranch;
    // By default draft creation fails with gitHubCLINotInstalled, so a test that expects success
    // has to set a result.
    Result<PullRequestInfo> m_pullRequest = std::unexpected(Failure(TallowmereError::gitHubCLINotInstalled()));
    // By default each list call succeeds with an empty list.
    Result<QList<PullRequestInfo>> m_pullRequests = QList<PullRequestInfo>{};
    Result<QList<PullRequestInfo>> m_branchPullRequests = QList<PullRequestInfo>{};
    Result<QList<PullRequestCommit>> m_commits = QList<PullRequestCommit>{};
    QList<BranchPullRequestsQuestion> m_branchPullRequestsQuestions;
    QList<CommitsQuestion> m_commitsQuestions;
    QList<DefaultBranchQuestion> m_defaultBranchQuestions;
    QList<PullRequestsQuestion> m_pullRequestsQuestions;
    QList<PullRequestRequest> m_pullRequestRequests;
};
