#pragma once

#include <QString>
#include <QStringList>

// Folders and worktrees are identified and compared by their standardized path: "." and ".."
// segments resolved lexically, repeated separators collapsed, a trailing separator dropped.
// Symbolic links are never resolved.
namespace StandardizedPath {
QString of(const QString& path);
// True when `path` is `ancestor` or lies beneath it (both standardized first).
bool isSameOrDescendant(const QString& path, const QString& ancestor);
// The standardized `path` and each folder above it, nearest first, up to the root ("/a/b", "/a",
// "/"); a relative path stops at its first component.
QStringList selfAndAncestors(const QString& path);
} // namespace StandardizedPath
