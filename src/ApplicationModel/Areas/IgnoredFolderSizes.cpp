/*
 * Fills in the sizes of a worktree's ignored entries that its listing left unmeasured: unmeasured
 * names them, measure finds each size, apply writes the sizes in and sorts again, and keepMeasured
 * carries sizes from the shown worktree onto a fresh listing of it.
 */
#include "ApplicationModel/Areas/IgnoredFolderSizes.h"

#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <algorithm>

namespace IgnoredFolderSizes {

QStringList unmeasured(const Worktree& worktree)
{
    QStringList paths;
    for (const IgnoredEntry& entry : worktree.ignoredEntries) {
        if (!entry.sizeIsMeasured)
            paths.append(entry.relativePath);
    }
    return paths;
}

QHash<QString, qint64> measure(DirectoryScanning& scanner, const QString& folder, const DirectoryScanResult& sized,
                               const QStringList& relativePaths, bool useCache, std::stop_token stop)
{
    QHash<QString, qint64> sizes;
    for (const QString& relative : relativePaths) {
        // A stop ends the loop, and the sizes found so far are returned.
        if (stop.stop_requested())
            break;
        const QString path = StandardizedPath::of(FilePath::appending(folder, relative));
        // Matched by full standardized path against the worktree's largest children; a match costs
        // no walk.
        const auto child = std::ranges::find(sized.largestChildren, path, &ChildSize::path);
        if (child != sized.largestChildren.end()) {
            sizes.insert(relative, child->bytes);
            continue;
        }
        // Smaller than the worktree's largest children, so a short walk.
        if (const Result<DirectoryScanResult> measured = scanner.size(path, useCache, stop))
            sizes.insert(relative, measured->totalBytes);
    }
    return sizes;
}

void apply(Worktree& worktree, const QHash<QString, qint64>& sizes)
{
    for (IgnoredEntry& entry : worktree.ignoredEntries) {
        // Entries with no size in the map keep theirs.
        const auto size = sizes.constFind(entry.relativePath);
        if (size == sizes.constEnd())
            continue;
        entry.sizeBytes = *size;
        entry.sizeIsMeasured = true;
    }
    // Stable, so entries of equal size keep their order: sizes 5, 9, 5 become 9, 5, 5, the two
    // fives in their old order.
    std::ranges::stable_sort(worktree.ignoredEntries, std::ranges::greater{}, &IgnoredEntry::sizeBytes);
}

void keepMeasured(Worktree& found, const Worktree& shown)
{
    QHash<QString, qint64> sizes;
    for (const IgnoredEntry& entry : shown.ignoredEntries) {
        if (entry.sizeIsMeasured)
            sizes.insert(entry.relativePath, entry.sizeBytes);
    }
    QHash<QString, qint64> kept;
    for (const IgnoredEntry& entry : found.ignoredEntries) {
        // Only for entries the fresh listing left unmeasured; a size the listing measured itself
        // wins.
        if (!entry.sizeIsMeasured && sizes.contains(entry.relativePath))
            kept.insert(entry.relativePath, sizes.value(entry.relativePath));
    }
    // Skips the sort again when nothing carries over.
    if (!kept.isEmpty())
        apply(found, kept);
}

} // namespace IgnoredFolderSizes
