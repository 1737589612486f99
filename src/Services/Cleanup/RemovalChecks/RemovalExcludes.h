// Removal checks: the excludes file that lets git remove vaulted untracked files as ignored.
#pragma once

#include "Services/Git/GitCommandRunner.h"
#include "Shared/Errors/Failure.h"

#include <QStringList>
#include <QTemporaryFile>

#include <memory>

// Git refuses to remove a worktree that holds untracked files. An untracked file whose name looks
// sensitive is never committed: once its copy is in the Recovery Vault, git is told to take exactly
// that file as ignored for the removal, and removes it with the worktree as it removes ignored
// files. The list goes to git as a temporary excludes file (`core.excludesFile` in the removal's
// command scope), which also holds the patterns of the user's own excludes file, since git reads
// only one: without them, files the user ignores that way would count as untracked.
class RemovalExcludes {
public:
    // Writes the file for `relativePaths` (relative to the worktree, each matched exactly). A path
    // holding a line break cannot be written as a pattern and is left out: git then refuses the
    // removal, which loses nothing.
    static Result<RemovalExcludes> write(const GitCommandRunner& git, const QString& worktreePath,
                                         const QStringList& relativePaths);

    // "-c", "core.excludesFile=<the file>": to go before git's command.
    QStringList gitOptions() const;

    // `relativePath` as a pattern that matches that one path from the worktree's top and nothing
    // else (every character with a meaning of its own escaped).
    static QByteArray pattern(const QString& relativePath);

private:
    // Removed with the last copy.
    std::shared_ptr<QTemporaryFile> m_file;
};
