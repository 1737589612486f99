#pragma once

#include "Models/Worktree.h"
#include "Models/WorktreeSafety.h"

#include <QString>

// A listed worktree at "<root>/<name>" in the repository at `root`, for tests that only count,
// sort and size worktrees.
inline Worktree sampleWorktree(const QString& root, const QString& name, qint64 bytes,
                               WorktreeSafety safety = WorktreeSafety::cleanMerged, bool isMain = false,
                               bool isPinned = false)
{
    Worktree made;
    made.path = root + "/" + name;
    made.repositoryRoot = root;
    made.repositoryName = root.section('/', -1, -1, QString::SectionSkipEmpty);
    made.sizeBytes = bytes;
    made.safety = safety;
    made.isMain = isMain;
    made.isPinned = isPinned;
    return made;
}
