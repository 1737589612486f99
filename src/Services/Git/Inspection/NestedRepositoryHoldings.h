// Git inspection: what a repository inside a worktree holds that exists nowhere else.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QString>
#include <QStringList>

#include <stop_token>

// What a repository lying inside a worktree (a clone in build output or a tool's folder: CMake's
// `_deps/<name>-src`, pip's `.venv/src/<package>`, Terraform's `.terraform/modules/<name>`) holds
// that exists nowhere else, and that removing the worktree would delete with it: changes not
// committed, untracked files, ignored files that look sensitive, a stash, commits on HEAD or a
// local branch that it did not fetch, worktrees of its own. One that holds none of these is a copy
// of its remote and may go with the folder. Fetched are the commits its remote-tracking refs, the
// tags its remotes' fetch settings keep by name (a clone pinned with `--branch v1.0` has no other
// ref), its shallow boundary and its last fetch from an address (`FETCH_HEAD`) reach; a commit
// made on top of them is its own, even when a tag made in it names it.
//
// Asked of git with the read-only queries' runner (`ReadOnlyGitQueries::runner`): the repository is
// outside input. Five queries (six where a fetch keeps tags), the runner's own and two small files
// read; never contacts a remote; never fails: what cannot be read counts as something held.
namespace NestedRepositoryHoldings {

// What the repository whose top folder is `repository` holds of its own, in words ("a stash",
// "untracked files", ...), in a fixed order; empty when it holds nothing.
QStringList of(const GitCommandRunner& git, const QString& repository, std::stop_token stop = {});

// Whether some repository or worktree beneath `folder` (at any depth, links never followed)
// holds something of its own, or is a worktree or submodule whose ".git" is a file: what removing
// `folder` would delete that exists nowhere else.
bool anyHeldBeneath(const GitCommandRunner& git, const QString& folder, std::stop_token stop = {});

// "a stash", "a stash and untracked files", "a stash, untracked files and …".
QString described(const QStringList& holdings);

} // namespace NestedRepositoryHoldings
