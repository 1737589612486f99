// Build output: which folders hold nothing Git tracks, so that no offer takes tracked files.
#pragma once

#include "Services/Git/GitCommandRunner.h"
#include "Shared/Errors/Failure.h"

#include <QStringList>

#include <optional>
#include <stop_token>

// Build output is offered with the promise that nothing in it is tracked by Git. This filter
// keeps that promise: it reads each work tree's index, or asks Git where reading it might not
// give Git's own answer, which of the folders hold tracked files.
class TrackedFolderFilter {
public:
    // `git` is absent when git is not installed: then no folder inside a work tree is kept.
    explicit TrackedFolderFilter(std::optional<GitCommandRunner> git, Seconds timeout = Seconds(60));

    // The given folders (absolute, standardized) that hold nothing Git tracks, in their order:
    // those outside every work tree, and those beneath which `git ls-files` lists nothing in
    // their work tree. A folder inside Git's own storage is never kept, nor a folder that is the
    // top of a work tree itself (its own ".git" would go with it), nor any folder of a work tree
    // that could not be asked (no git, git failed or ran out of time), nor a folder
    // that has vanished. Links in a folder's path are resolved to find its work tree. A folder
    // listed twice is kept or dropped twice.
    //
    // One git process (`git var -l`: whether git runs and its settings let the index files be
    // read), plus one per work tree whose index is not read directly (a few more for thousands of
    // folders in one work tree); the work trees are asked side by side. Fails only with a
    // cancellation.
    Result<QStringList> foldersWithoutTrackedFiles(const QStringList& folders, std::stop_token stop = {}) const;

private:
    std::optional<GitCommandRunner> m_git;
    Seconds m_timeout;
};
