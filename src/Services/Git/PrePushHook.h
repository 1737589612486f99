// Git: the pre-push hook a push in a repository would run, where git itself looks for it.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QString>

#include <optional>

// The hook git runs before a push sends anything: `pre-push` in the folder `core.hooksPath` names
// (where hook managers such as husky or lefthook install theirs), else in the repository's common
// hooks folder. Git runs it only when it is executable, and ignores it otherwise.
namespace PrePushHook {

// The path of the pre-push hook a push from `worktree` (a worktree's top folder) runs, when there is
// one git would run. Asking runs nothing the repository names.
std::optional<QString> path(const GitCommandRunner& git, const QString& worktree);

} // namespace PrePushHook
