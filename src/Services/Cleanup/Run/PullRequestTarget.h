// Cleanup run: where a recovery branch's draft pull request is opened, or why none is.
#pragma once

#include "Services/Cleanup/CleanupPlan.h"

#include <QString>

#include <expected>
#include <optional>

// Where the draft pull request of a plan's recovery branch is opened. The base branch is the
// project's: that of the remote the worktree's facts refer to (origin, else the first remote).
// A recovery branch pushed there is proposed as a plain branch, in the repository gh takes for the
// worktree, as always. One pushed to another remote, the user's fork, is proposed from the fork
// ("<fork owner>:<branch>") to the project's repository, which is then named ("<owner>/<name>"):
// both read from the remotes' addresses on the same host, or no pull request is opened.
//
// A branch whose own pull request is known to be merged gets none either: with the branch
// deleted on merge and squash merges, its commits are on no remote branch and are pushed again,
// and a draft would propose the merged work to the team once more.
struct PullRequestTarget {
    // The branch, or "<fork owner>:<branch>".
    QString head;
    // The project's repository, named only for a branch in a fork.
    std::optional<QString> repository;

    // The target of the plan's draft pull request, or the text that says why none is opened.
    static std::expected<PullRequestTarget, QString> of(const CleanupPlan& plan);
    // Why a plan made of `worktree` opens no draft pull request, whatever its base; absent when
    // nothing stands in the way.
    static std::optional<QString> withheldReason(const Worktree& worktree);

    // "No draft pull request is opened: this branch's pull request #<n> was merged. ..."
    static QString mergedText(int number);
    // "No draft pull request is opened: the recovery branch goes to the fork <fork>, ..."
    static QString unnamedForkText(const QString& fork, const QString& project);
};
