#pragma once

#include "Shared/Errors/Failure.h"
#include "Shared/Foundation/ParallelWork.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <stop_token>
#include <vector>

// One pass over a folder tree with the raw directory calls: the listing's entry types decide what
// is a link or a folder, so only entries that have a size are asked for it. Users point this at
// whole home folders, so it avoids every per-entry allocation it can.
//
// Large trees are walked by several threads at once: a thread hands a folder it reaches to another
// thread whenever one is free, so a small folder starts no thread and a large one keeps all of
// them busy. The totals, and the order of the unreadable paths, are those of one thread's walk.
//
// What it counts: every entry beneath the root (never the root itself), at its allocated size
// (blocks × 512), hidden entries included. Symbolic links are neither followed nor sized. An
// entry on another device than the root's is cut off with everything beneath it.
class DirectoryWalk {
public:
    struct Child {
        QByteArray name;
        qint64 bytes = 0;
        bool isDirectory = false;
    };

    struct Totals {
        qint64 totalBytes = 0;
        // Counted entries that are not folders (entries that could not be read count as files).
        qint64 fileCount = 0;
        // Folders that could not be listed, or whose entries could not be read, once each.
        QStringList unreadablePaths;
        // Every counted top-level entry, in listing order.
        std::vector<Child> children;
        // Whether an entry named ".git" (a repository's own folder, or the file of a linked
        // worktree or submodule) lies anywhere beneath the root.
        bool holdsGitRepository = false;
        // Whether something beneath the root lies on another device (a mount point) and was left
        // out with everything beneath it: what is there is neither counted nor known.
        bool leftOutOtherDevices = false;
    };

    // Walks the folder open at `rootFd` (which the walk takes over and closes) on up to `threads`
    // threads; `rootPath` names it in unreadable paths. Fails only with a cancellation, checked
    // before each entry.
    static Result<Totals> run(int rootFd, const QByteArray& rootPath, std::stop_token stop,
                              std::size_t threads = parallelWorkThreads());
};
