// Removal checks: every entry beneath a worktree's folder, walked by descriptors.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/stat.h>

// The entries beneath a folder, reached by descriptors (a path longer than one call can name is
// reached too), depth first with names in byte order; links are not followed, and folders deeper
// than 256 levels are left out.
namespace WorktreeEntries {

// Calls `visit` with each entry's path relative to `folder` (its bytes) and its own status; false
// when `folder` itself cannot be opened.
bool walk(const QString& folder, const std::function<void(const QByteArray& relative, const struct stat& status)>& visit);

} // namespace WorktreeEntries
