// Git inspection: what a caller asks of one inspection: size, ignored entries, pins, activity.
#pragma once

#include <QSet>
#include <QString>

#include <chrono>

// What a caller asks of one worktree inspection.
struct WorktreeInspectionOptions {
    // Measure the worktree's size now; otherwise only a fresh cached size is taken.
    bool includeSize = true;
    // Ask git for ignored files and list them as ignored entries.
    bool includeIgnoredEntries = true;
    // Standardized folder paths the user pinned, compared as stored.
    QSet<QString> pinnedPaths;
    // How recent a change must be for the worktree to count as active.
    std::chrono::duration<double> activityWindow{900};

    bool operator==(const WorktreeInspectionOptions&) const = default;
};
