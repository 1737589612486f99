#pragma once

#include "Shared/Foundation/RawValue.h"

// Who created a worktree: the Claude coding agent (its path holds the agent's worktree
// folder), anyone else, or not decided.
enum class WorktreeSource { claude, generic, unknown };

QString toRaw(WorktreeSource source);
template <> std::optional<WorktreeSource> fromRaw<WorktreeSource>(const QString& raw);
template <> std::span<const WorktreeSource> allCases<WorktreeSource>();
// "Claude", "Generic" or "Unknown".
QString title(WorktreeSource source);
// `claude` when the path contains the agent's worktree folder, else `generic`.
WorktreeSource worktreeSourceForPath(const QString& path);
