// Removal checks: every entry beneath a worktree's folder, walked by descriptors, and their digest.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>

// The entries beneath a folder, reached by descriptors (a path longer than one call can name is
// reached too), depth first with names in byte order; links are not followed, and folders deeper
// than 256 levels are left out. `git worktree remove` deletes entries and changes none: a worktree
// whose entries (names and types) are all still there was never touched by it.
namespace WorktreeEntries {

// Calls `visit` with each entry's path relative to `folder` (its bytes) and its own status.
void walk(const QString& folder, const std::function<void(const QByteArray& relative, const struct stat& status)>& visit);

// A digest of every entry's relative path and type beneath `folder`; absent when the folder cannot
// be opened.
std::optional<QString> digest(const QString& folder);

} // namespace WorktreeEntries
