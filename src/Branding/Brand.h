#pragma once

#include <QString>

namespace Brand {
// The Claude coding agent creates its worktrees beneath a folder at this relative path.
inline const QString claudeWorktreeMarker = QStringLiteral(".claude/worktrees");
} // namespace Brand
