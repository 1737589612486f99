/*
 * Builds the review list of a worktree's ignored entries. Each path that
 * IgnoredFileClassifier::entryPaths derives from git's ignored paths is examined with lstat,
 * classified and sized, and the list is then sorted largest first. How an entry is sized depends
 * on its class: sensitive folders get a full scan for bytes and file count, rebuildable folders
 * take only a cached scan result, and everything else is measured directly. The scanner is held by
 * reference and must outlive the gatherer; the stop token goes to every scan.
 */
#include "Services/Git/IgnoredEntryGatherer.h"

#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/IgnoredFileClassifier.h"
#include "Shared/Foundation/FileModificationDate.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

IgnoredEntryGatherer::IgnoredEntryGatherer(DirectoryScanning& scanner, std::stop_token stop)
    : m_scanner(scanner), m_stop(std::move(stop))
{
}

QList<IgnoredEntry> IgnoredEntryGatherer::ignoredEntries(const QString& folder, const QStringList& ignoredPaths) const
{
    QList<IgnoredEntry> entries;
    for (const QString& relativePath : IgnoredFileClassifier::entryPaths(ignoredPaths)) {
        const QString path = FilePath::appending(folder, relativePath);
        IgnoredEntry entry;
        entry.name = relativePath;
        entry.relativePath = relativePath;
        // The entry itself, never what a symbolic link points to: a link named like a build
        // folder must not lead the sizing outside the worktree.
        struct stat status {};
        // When lstat fails, the entry stays a non-directory with no date, so it is sized as a
        // file.
        if (::lstat(PathBytes::encode(path).constData(), &status) == 0) {
            entry.isDirectory = S_ISDIR(status.st_mode);
            entry.modifiedAt = FileModificationDate::of(status);
        }
        entry.classification = IgnoredFileClassifier::classify(relativePath);
        if (entry.isDirectory && entry.classification == IgnoredEntryClass::sensitive) {
            // Its files go to the Recovery Vault one by one: the review counts them.
            const auto measured = m_scanner.size(path, true, m_stop);
            entry.sizeBytes = measured ? measured->totalBytes : 0;
            if (measured)
                entry.fileCount = measured->fileCount;
        } else if (entry.isDirectory && entry.classification == IgnoredEntryClass::rebuildable) {
            // Only a result already cached is used. Without one the size is 0 and sizeIsMeasured
            // stays false, so the review can tell an unmeasured folder from an empty one.
            const auto cached = m_scanner.cachedResult(path);
            entry.sizeBytes = cached ? cached->totalBytes : 0;
            entry.sizeIsMeasured = cached.has_value();
        } else {
            entry.sizeBytes = sizeOf(path, entry.isDirectory);
        }
        entries.append(entry);
    }
    // The sort is stable, so entries of equal size keep the order entryPaths gave them.
    std::ranges::stable_sort(entries, std::ranges::greater{}, &IgnoredEntry::sizeBytes);
    return entries;
}

qint64 IgnoredEntryGatherer::sizeOf(const QString& path, bool isDirectory) const
{
    // A file counts by its allocated size; when that cannot be read it counts as 0.
    if (!isDirectory)
        return DirectorySizeScanner::allocatedSize(path).value_or(0);
    const auto measured = m_scanner.size(path, true, m_stop);
    return measured ? measured->totalBytes : 0;
}
