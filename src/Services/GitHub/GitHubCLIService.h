#pragma once

#include "Services/GitHub/GitHubHostAccess.h"
#include "Services/GitHub/GitHubServicing.h"
#include "Services/Process/CommandInvocation.h"
#include "Services/Process/ProcessRunning.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Talks to GitHub through the `gh` command-line tool, run as a child that may never prompt.
// A plain value without state: every call starts from nothing, and calls may overlap.
//
// Every call about a repository is told the host it is on, and tokens reach only hosts the user
// signed in to (GitHubHostAccess).
class GitHubCLIService final : public GitHubServicing {
public:
    GitHubCLIService(std::shared_ptr<ProcessRunning> runner, QString executablePath);

    GitHubIntegrationStatus status(std::stop_token stop = {}) override;
    std::optional<QString> defaultBranch(const QString& folder, const std::optional<QString>& host,
                                         std::stop_token stop = {}) override;
    // The first open or draft pull request of the branch, else the latest merged one, else the
    // first one gh lists. Fails with the runner's error, or gitHubCLINotAuthenticated.
    Result<std::optional<PullRequestInfo>> findPullRequest(const QString& headBranch, const QString& folder,
                                                           const std::optional<QString>& host,
                                                           std::stop_token stop = {}) override;
    Result<QList<PullRequestInfo>> pullRequests(const QString& headBranch, const QString& folder,
                                                const std::optional<QString>& host,
                                                const std::optional<QString>& repository,
                                                std::stop_token stop = {}) override;
    // `gh api repos/<owner>/<name>/pulls` with the head "<owner>:<branch>", after `gh api
    // repos/<owner>/<name>` where the owner is the repository's own.
    Result<QList<PullRequestInfo>> branchPullRequests(const QString& headBranch, const std::optional<QString>& forkOwner,
                                                      const QString& folder, const std::optional<QString>& host,
                                                      const QString& repository, std::stop_token stop = {}) override;
    Result<QList<PullRequestCommit>> pullRequestCommits(const PullRequestInfo& pullRequest, const QString& folder,
                                           const std::optional<QString>& host,
                                           const std::optional<QString>& repository,
                                           std::stop_token stop = {}) override;
    // A repository on a host other than gh's default is named to gh with its host.
    Result<PullRequestInfo> createDraftPullRequest(const QString& base, const QString& head, const QString& title,
                                                   const QString& body, const QString& folder,
                                                   const std::optional<QString>& host,
                                                   const std::optional<QString>& repository,
                                                   std::stop_token stop = {}) override;

    // The hosts named after "logged in to" in `gh auth status` output, in order, without repeats.
    static QStringList parseAuthenticatedHosts(const QString& text);
    // The pull requests of `gh pr list --json ...` output, in gh's order; empty when any item
    // cannot be read (pullRequests then fails).
    static QList<PullRequestInfo> decodePullRequests(const QByteArray& json);
    // The pull requests of the REST API's list (`gh api repos/<owner>/<name>/pulls`), as gh's own
    // list names them, in its order; empty when any item cannot be read (RestPullRequests).
    static QList<PullRequestInfo> decodeBranchPullRequests(const QByteArray& json);
    // The commits of `gh pr view --json commits` output, in gh's order; absent when it cannot be
    // read or names a commit without its "oid". Authors, dates and messages are read where given.
    static std::optional<QList<PullRequestCommit>> decodeCommits(const QByteArray& json);

    const std::shared_ptr<ProcessRunning>& runner() const { return m_runner; }
    const QString& executablePath() const { return m_executablePath; }

private:
    // How the calls of one operation reach the host it was given; `gh auth status` is asked for a
    // host other than github.com.
    GitHubHostAccess hostAccess(const std::optional<QString>& host, std::stop_token stop) const;
    // `access` absent: a call about no repository (the version, the sign-in), whose environment is the user's.
    CommandInvocation invocation(QStringList arguments, const std::optional<QString>& folder,
                                 const std::optional<GitHubHostAccess>& access, Seconds timeout) const;
    Result<QList<PullRequestInfo>> listPullRequests(const QString& headBranch, const QString& folder,
                                                    const std::optional<QString>& host,
                                                    const std::optional<QString>& repository, const GitHubHostAccess& access,
                                                    std::stop_token stop) const;
    Result<std::optional<PullRequestInfo>> findPullRequest(const QString& headBranch, const QString& folder,
                                                           const std::optional<QString>& host,
                                                           const std::optional<QString>& repository,
                                                           const GitHubHostAccess& access, std::stop_token stop) const;

    std::shared_ptr<ProcessRunning> m_runner;
    QString m_executablePath;
};
