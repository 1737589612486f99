// Git discovery: a breadth-first walk of watched folders for folders holding ".git".
#pragma once

#include "Services/Git/Discovery/RepositoryDiscovering.h"
#include "Shared/Foundation/ParallelWork.h"

#include <QSet>

#include <array>
#include <cstddef>
#include <string_view>

// Walks watched folders breadth-first down to a depth limit, the folders of one depth side by
// side (one thread per 16 of them, at most one per core), and takes every folder holding an entry
// named ".git" (a folder in a clone, a file in a linked worktree or a submodule checkout) as a
// repository, without looking inside it. Below a root it never enters hidden folders,
// symbolic links or the bulky folders named in `skippedDirectoryNames`; a folder that cannot be
// listed is passed over. Reads only the file system: no commands, no state, no log.
class RepositoryDiscoveryService final : public RepositoryDiscovering {
public:
    // Never entered below a root; compared exactly, letter case included.
    static constexpr std::array<std::string_view, 16> skippedDirectoryNames{
        "node_modules", ".build", "DerivedData", "Pods", ".venv",  "venv",   "__pycache__",  ".next",
        ".nuxt",        "dist",   "build",       "target", ".turbo", "Library", "Applications", ".Trash",
    };

    QStringList discoverRepositories(const QStringList& roots, int maxDepth, std::stop_token stop = {}) const override;

    // The repositories beneath one root: the root itself (standardized) when it holds ".git",
    // else the folders found down to `maxDepth` levels below it, every folder of one depth
    // before those of the next, each named as its parent's path plus its own name. The result
    // does not depend on `threads`.
    static QStringList scanForRepositories(const QString& root, int maxDepth,
                                           std::size_t threads = parallelWorkThreads());
};
