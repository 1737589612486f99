#pragma once

#include "Models/ChildSize.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

// The outcome of sizing one folder (or one file). Held in memory only.
struct DirectoryScanResult {
    // The standardized path of what was scanned.
    QString path;
    // Sum of the allocated sizes of everything counted beneath `path`.
    qint64 totalBytes = 0;
    // Counted entries that are not folders; 1 for a single file.
    qint64 fileCount = 0;
    // Sizes come from a walk that skips what it cannot read, so they are always estimates.
    bool isEstimated = true;
    // Entries the walk could not read, in the order it met them.
    QStringList permissionErrorPaths;
    // Whether an entry named ".git" lies anywhere beneath `url`: a repository of its own, whose
    // history exists nowhere else, may lie inside a folder Git otherwise ignores.
    bool holdsGitRepository = false;
    // Whether the walk left out something beneath `path` on another device (a mount point).
    bool leftOutOtherDevices = false;
    // At most twelve top-level children, largest first.
    std::vector<ChildSize> largestChildren;
    // How long the walk took; zero for a single file.
    std::chrono::duration<double> duration{0};
    QDateTime scannedAt;

    bool operator==(const DirectoryScanResult&) const = default;
};
