#pragma once

#include <QString>

// The recovery branch a cleanup of the fixtures' worktree creates: its repository is "repo" and
// their clock stands at 2026-12-14 12:00:00.
inline const QString branch = "tallowmere/recovery/repo/20261214-120000";
