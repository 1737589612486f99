#pragma once

#include "Models/PullRequestCommit.h"
#include "Models/PullRequestInfo.h"
#include "Services/GitHub/GitHubIntegrationStatus.h"
#include "Shared/Errors/Failure.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

// All contact with GitHub. Calls block and are safe from any thread. A call's `host` is the host
// of the repository it is about, as its address reaches it (an ssh alias resolved); gh is told it.
class GitHubServicing {
public:
    virtual ~GitHubServicing() = default;

    // pullRequests lists at most this many, the newest first: a list that holds as many may have
    // been cut.
    static constexpr qsizetype PullRequestsListedAtMost = 20;
    // branchPullRequests lists at most this many, the newest first.
    static constexpr qsizetype BranchPullRequestsListedAtMost = 100;

    virtual GitHubIntegrationStatus status(std::stop_token stop = {}) = 0;
    // The default branch of the repository checked out in `folder`, or none on any failure.
    virtual std::optional<QString> defaultBranch(const QString& folder, const std::optional<QString>& host,
                                                 std::stop_token stop = {}) = 0;
    // The pull request of `headBranch`: an open or draft one first, else the latest merged, else
    // the first listed; none when there is none or the lookup fails without a reason to report.
    // Fails when gh cannot run, runs out of time, or is not signed in to the host.
    virtual Result<std::optional<PullRequestInfo>> findPullRequest(const QString& headBranch, const QString& folder,
                                                                   const std::optional<QString>& host,
                                                                   std::stop_token stop = {}) = 0;
    // Every pull request of a head branch named `headBranch` in `repository` ("<owner>/<name>";
    // absent: the one gh takes for the folder), whichever fork the branch is in, in gh's order
    // (the newest first), as many as PullRequestsListedAtMost: what findPullRequest chooses from.
    // Fails as it does, and where gh refused the list for another reason (no network, a rate limit,
    // an error of the host's): commandFailed naming "gh pr list", with gh's exit code and its words;
    // so too, with exit code 0 and words that say so, where an item of gh's answer cannot be read.
    // Such a list is not known to be empty.
    virtual Result<QList<PullRequestInfo>> pullRequests(const QString& headBranch, const QString& folder,
                                                        const std::optional<QString>& host,
                                                        const std::optional<QString>& repository,
                                                        std::stop_token stop = {}) = 0;
    // The pull requests in `repository` ("<owner>/<name>") whose head is the branch `headBranch` of
    // one repository, as the host filters them by "<owner>:<branch>", the newest first, as many as
    // BranchPullRequestsListedAtMost: the branch of `forkOwner`'s fork, or, absent, of `repository`
    // itself, whose owner the host is asked first (a repository that moved is reached at its old
    // name, and its branches are its owner's as it is now). Fails as pullRequests does, a refusal
    // of gh's naming "gh api".
    virtual Result<QList<PullRequestInfo>> branchPullRequests(const QString& headBranch,
                                                              const std::optional<QString>& forkOwner,
                                                              const QString& folder, const std::optional<QString>& host,
                                                              const QString& repository, std::stop_token stop = {}) = 0;
    // The commits `pullRequest` holds (names, authors, author dates and messages, oldest first, as
    // gh lists them; gh may list only the first 100), asked by its address, else by its number in `repository` ("<owner>/<name>";
    // absent: the one gh takes for the folder). Fails as the lookup does, and where gh refused or
    // printed no list it could be read from: commandFailed naming "gh pr view", with gh's words.
    virtual Result<QList<PullRequestCommit>> pullRequestCommits(const PullRequestInfo& pullRequest, const QString& folder,
                                                   const std::optional<QString>& host,
                                                   const std::optional<QString>& repository,
                                                   std::stop_token stop = {}) = 0;
    // Opens a draft pull request, or returns the open one of `head`. Fails as the lookup does, with
    // the file system's error when the body cannot be written, or with pullRequestCreationFailed.
    // `head` is a branch, or "<owner>:<branch>" for a branch of a fork; `repository` ("<owner>/<name>")
    // names the repository the request is opened in, absent: the one gh takes for the folder.
    virtual Result<PullRequestInfo> createDraftPullRequest(const QString& base, const QString& head, const QString& title,
                                                           const QString& body, const QString& folder,
                                                           const std::optional<QString>& host,
                                                           const std::optional<QString>& repository,
                                                           std::stop_token stop = {}) = 0;
};
