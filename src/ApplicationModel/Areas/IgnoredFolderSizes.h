#pragma once

#include "Models/DirectoryScanResult.h"
#include "Models/Worktree.h"
#include "Services/FileSystem/DirectoryScanning.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <stop_token>

// The sizes of a worktree's ignored folders that its listing did not measure (rebuildable ones are
// never walked then): the sizing pass measures them with the worktree, and a later listing keeps
// what was measured rather than showing a size nobody took.
namespace IgnoredFolderSizes {

// The relative paths of the folders whose size is not measured yet.
QStringList unmeasured(const Worktree& worktree);

// Blocking: the size of each of `relativePaths` beneath the worktree at `folder`, taken from the
// worktree's own sizing where it lists the folder as a top-level child, else measured through the
// scanner (from its cache with `useCache`). A folder that cannot be measured is left out.
QHash<QString, qint64> measure(DirectoryScanning& scanner, const QString& folder, const DirectoryScanResult& sized,
                               const QStringList& relativePaths, bool useCache, std::stop_token stop);

// Puts the measured sizes into the worktree's entries, largest first again.
void apply(Worktree& worktree, const QHash<QString, qint64>& sizes);

// The sizes `shown` had measured, for the entries `found` holds unmeasured.
void keepMeasured(Worktree& found, const Worktree& shown);

} // namespace IgnoredFolderSizes
