// The runner of the program's own read-only queries, with the repository's filter drivers switched off.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

// A repository under a watched folder is outside input: its own configuration must not make a
// query start a program. Each filter driver that the repository's own configuration defines (its
// local and worktree files and what they include) is switched off for a copy's commands: git would
// otherwise run its clean command on every file whose time stamps no longer match the index. A
// file may then show as modified where the filter would have found it unchanged, which errs on
// the safe side; the copy names the drivers it switched off (`filterDriversOff`), so that the
// inspection tells apart the files git read only because it recorded them in the instant it wrote
// the index (OwnFilterFiles).
//
// `git status` starts another git in every populated submodule (and any other repository the
// index records as a gitlink), which reads that repository's own configuration: its filter
// drivers would run there. Git hands its command-scope settings down to that git, so switching
// each such driver off by name in the superproject's commands covers the submodules too.
namespace ReadOnlyGitQueries {

// A copy of `git` for the read-only queries made in `directory`'s repository: its drivers switched
// off, which costs one `git config` query, which runs nothing. The drivers of the populated
// submodules that `directory`'s index records are switched off too (see
// `withSubmoduleDriversOff`); `directory` is a worktree's top folder.
// When the drivers cannot be read, every command of the copy fails with that reason and
// none is started; so does every command of a copy for a folder whose configuration
// (`core.worktree`) sets its work tree to another folder (ConfiguredWorkTree), which costs
// one `git rev-parse` where such a setting is found. Names are compared as `matchingCaseOf`
// `directory` does.
GitCommandRunner runner(const GitCommandRunner& git, const QString& directory, std::stop_token stop = {});

// The same copy, asked once for every worktree of `directory`'s repository that has no
// "config.worktree" of its own: they read the same files, but for conditional includes.
// `sameInEveryWorktree` is asked about each include's condition ("gitdir:~/work/",
// "onbranch:topic", ...). Absent, so that each worktree asks its own, when it answers false
// for one, when the drivers cannot be read, or when a setting names a work tree. Names are
// compared as the user's settings say: each worktree may lie on another volume.
std::optional<GitCommandRunner> runnerOfRepository(const GitCommandRunner& git, const QString& directory,
                                                   const std::function<bool(const QString& condition)>& sameInEveryWorktree,
                                                   std::stop_token stop = {});

// `git` with the filter drivers of every populated gitlink of `gitlinks` (paths relative to the
// worktree `folder`) switched off as well, and those of their own submodules at any depth. Costs
// one `git config` query per populated submodule (and one `git ls-files` where its index cannot be
// read directly). A gitlink whose folder lies outside `folder` once links are resolved is passed
// over: git does not enter it either.
GitCommandRunner withSubmoduleDriversOff(const GitCommandRunner& git, const QString& folder, const QStringList& gitlinks,
                                         std::stop_token stop = {});

} // namespace ReadOnlyGitQueries
