// Git inspection: the filter drivers of populated submodules, switched off for read-only queries.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QString>
#include <QStringList>

#include <stop_token>

// `git status` starts another git in every populated submodule (and any other repository the
// index records as a gitlink), which reads that repository's own configuration: its filter
// drivers would run there. Git hands its command-scope settings down to that git, so switching
// each such driver off by name in the superproject's commands covers the submodules too.
namespace SubmoduleFilterDrivers {

// `git` with the filter drivers of every populated gitlink of `gitlinks` (paths relative to the
// worktree `folder`) switched off as well, and those of their own submodules at any depth. Costs
// one `git config` query per populated submodule (and one `git ls-files` where its index cannot be
// read directly). A gitlink whose folder lies outside `folder` once links are resolved is passed
// over: git does not enter it either.
GitCommandRunner switchedOff(const GitCommandRunner& git, const QString& folder, const QStringList& gitlinks,
                             std::stop_token stop = {});

} // namespace SubmoduleFilterDrivers
