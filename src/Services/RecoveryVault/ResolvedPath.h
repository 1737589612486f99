// Recovery Vault: where a path really leads, checked before anything is copied or deleted.
#pragma once

#include <QString>

#include <optional>

// Where a path really leads once symbolic links are followed. The Recovery Vault checks these
// before it copies or deletes anything, so a link planted in a worktree or in the vault cannot
// send a copy or a deletion somewhere else.
namespace ResolvedPath {

// What a creation or deletion at the absolute `path` acts on: its parent folder resolved, its own
// last component kept as it is (a link there is the link itself, never its target). Absent when
// the parent cannot be resolved or `path` has no last component.
std::optional<QString> location(const QString& path);

// True when `path` lies beneath `folder`, not at it; both are compared as given (lexically).
bool isStrictlyInside(const QString& path, const QString& folder);

} // namespace ResolvedPath
