// Git index: a work tree's index file found and read without git, where git would answer the same.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>

// A work tree's index, found and read without starting git, in the plain case only: where
// reading it gives what `git ls-files` would print in the work tree's top.
//
// The top's ".git" is a folder, or a file naming the Git directory ("gitdir: <path>") of a
// linked worktree or a submodule; a "commondir" file there names the shared one. Git is asked
// instead (the result is an error saying why) when git might refuse the repository or answer
// otherwise: the top, its ".git", the Git directories or the index belong to another user (git
// then decides with the user's safe.directory setting), the program runs as root for another
// user, the Git directory is not one git would take, the repository's configuration is not
// plain (see IndexListingConditions), or the index is missing or not a plain index
// (see GitIndexReader).
class WorkTreeIndex {
public:
    // `top` is absolute with every link resolved. The paths in the order the index holds them.
    static std::expected<QList<QByteArray>, QString> entryPaths(const QString& top);
};
