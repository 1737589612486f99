// Cleanup run: a preflight's verdict: its one failure text, or its warnings and findings.
#pragma once

#include "Models/GitStatusSummary.h"
#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"
#include "Services/Cleanup/Run/WorktreeFingerprint.h"

#include <QString>
#include <QStringList>

#include <optional>

// The verdict of a preflight: whether the worktree may be cleaned now.
struct CleanupPreflightReport {
    bool passed = false;
    // Exactly one blocking reason when not passed; empty when passed.
    QStringList failures;
    // Only in a passed report.
    QStringList warnings;
    // Of the re-inspected worktree; present exactly in passed reports.
    std::optional<WorktreeFingerprint> fingerprint;
    // The remote was checked and answered.
    bool remoteIsWritable = false;
    std::optional<QString> resolvedBaseBranch;
    // Repositories inside the worktree that hold nothing of their own (clones whose commits are
    // all on their remotes), relative to it: the removal deletes them with the folder.
    QStringList repositoriesThatGo;
    // The plan pushes nothing, but the remote did not confirm that it holds the worktree's commit,
    // which nothing here would keep once the worktree is gone: the run pushes it to the recovery
    // branch first. The report then carries the warning that says so and passed the remote and
    // base-branch checks.
    bool pushesUnconfirmedCommit = false;
    // The plan pushes nothing for a worktree on a branch, and the remote did not answer to
    // confirm its commits: the remote-tracking refs, as of the last fetch, are all that place them
    // there, and the branch keeps them in the repository. The words the review and the receipt
    // say of it: what the remote did, what to do and git's own words.
    std::optional<QString> remoteCopyAsOfLastFetch;
    // Where the draft pull request of a plan that pushes opens, where one may be
    // (`DraftPullRequestCheck`).
    std::optional<PullRequestTarget> pullRequestTarget;
    // Why the run opens no draft pull request for a plan that pushes, whatever the review's option
    // says (`DraftPullRequestCheck`); the warnings say it too.
    std::optional<QString> pullRequestWithheld;
    // The name the recovery branch of a run that pushes takes: the plan's, or where that is taken
    // here or where the push goes, the plan's with a suffix ("-2"). Present where the preflight was
    // told the plan's name and asked the remote.
    std::optional<QString> recoveryBranch;
    // The reviewed worktree's status as the cleanup's own `git add` reads it, where reading its
    // files under the repository's own filters through them changed what the status shows
    // (`ReadThroughFilters::asGitAddReads`): the review shows it and the plan commits its files.
    std::optional<GitStatusSummary> statusThroughFilters;

    static CleanupPreflightReport failed(const QString& message)
    {
        CleanupPreflightReport report;
        report.failures = {message};
        return report;
    }

    bool operator==(const CleanupPreflightReport&) const = default;
};
