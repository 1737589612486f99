#pragma once

#include "Models/ProjectUsage.h"
#include "Models/Worktree.h"

#include <QString>

// The texts of the worktree rows and of the project headers in the worktrees list.
namespace WorktreeListText {

// "PR #12 Draft", or empty without a pull request.
QString pullRequest(const Worktree& worktree);
// Repository, branch, disposition and exact size, joined by ", ".
QString rowAccessibilityLabel(const Worktree& worktree);

// "1 worktree", "3 worktrees".
QString worktreeCount(int count);
// "· 2 linked", or empty below 1.
QString linked(int count);
// "· ~1.2 GB reclaimable", or empty below 1 byte.
QString reclaimable(qint64 bytes);
// "· 2 need attention", or empty below 1.
QString needAttention(int count);
// Name, exact total and count; always "worktrees".
QString headerAccessibilityLabel(const ProjectUsage& project);

} // namespace WorktreeListText
