#pragma once

#include <QString>

namespace Brand {
// The product's name, as the user sees it and as its data folder is called.
inline const QString appName = QStringLiteral("Tallowmere");
// The Claude coding agent creates its worktrees beneath a folder at this relative path.
inline const QString claudeWorktreeMarker = QStringLiteral(".claude/worktrees");
} // namespace Brand
