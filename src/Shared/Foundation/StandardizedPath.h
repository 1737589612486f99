#pragma once

#include <QString>

// Folders and worktrees are identified and compared by their standardized path: "." and ".."
// segments resolved lexically, repeated separators collapsed, a trailing separator dropped.
// Symbolic links are never resolved.
namespace StandardizedPath {
QString of(const QString& path);
// True when `path` is `ancestor` or lies beneath it (both standardized first).
bool isSameOrDescendant(const QString& path, const QString& ancestor);
} // namespace StandardizedPath
