// Git: a worktree's Git directories and HEAD, asked of one `git rev-parse`.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QString>

#include <optional>
#include <stop_token>

// Where a worktree's Git directories lie and what its HEAD is, asked of one process:
// `rev-parse --git-common-dir --absolute-git-dir HEAD --symbolic-full-name HEAD`.
struct WorktreeRevParse {
    // As git prints it: ".git" in a main worktree, an absolute path in a linked one.
    QString commonDirectory;
    QString gitDirectory;
    // HEAD's commit.
    QString head;
    // "refs/heads/<branch>" on a branch, "HEAD" when detached.
    QString headRef;

    // Absent when the query fails or prints anything but those four lines (an unborn branch has
    // no HEAD commit, so it always is): the caller then asks the separate queries.
    static std::optional<WorktreeRevParse> read(const GitCommandRunner& git, const QString& folder, Seconds timeout,
                                                std::stop_token stop = {});
};
