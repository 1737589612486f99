// What one archiving call of the Recovery Vault copies: each file it was given, each folder's files.
#include "Services/RecoveryVault/ArchivedItem.h"

#include "Services/RecoveryVault/FileItem.h"
#include "Shared/Foundation/DirectoryNames.h"
#include "Shared/Foundation/FileModificationDate.h"
#include "Shared/Foundation/PathBytes.h"

#include <QDir>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace {

// Builds the vault failure for a path that cannot be read or listed. The system's text for `error`
// comes from FileItem::failure, so the message reads "Could not read <path>: <reason>".
Unexpected unreadable(const QString& path, int error)
{
    const QString message = FileItem::failure(QStringLiteral("Could not read"), path, error).description();
    return Unexpected(TallowmereError::recoveryVaultFailure(message));
}

// Adds every file and link beneath the folder `relativePath` of the worktree, by its path relative
// to the worktree, in name order; folders are entered without following links, and pipes, sockets
// and devices hold nothing to keep. A folder that cannot be listed fails: its files would be lost.
Result<void> addFolderFiles(const QString& worktree, const QString& relativePath, const IgnoredEntry& folder,
                            QList<ArchivedItem>& items)
{
    const QString path = worktree + QLatin1Char('/') + relativePath;
    // The listing is closed by closedir when it leaves scope, on every return below, the recursive
    // ones included.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(PathBytes::encode(path).constData()), ::closedir);
    if (!listing)
        return unreadable(path, errno);
    // The names come back sorted, so items are appended in name order. On failure errno is read at
    // once, before any other call can change it.
    const auto names = DirectoryNames::sorted(listing.get());
    if (!names)
        return unreadable(path, errno);

    for (const QByteArray& name : *names) {
        // Built from `relativePath`, so a file two folders down gets a path such as
        // "build/cache/a.o". That path serves as both its name and its worktree-relative path.
        const QString childPath = relativePath + QLatin1Char('/') + PathBytes::decode(name);
        struct stat status {};
        // lstat judges a link as itself, so a link to a folder takes the S_ISLNK case below and is
        // kept as a link instead of being entered.
        if (::lstat(PathBytes::encode(worktree + QLatin1Char('/') + childPath).constData(), &status) != 0) {
            // An entry removed between the listing and this lstat is skipped, not treated as a
            // failure.
            if (errno == ENOENT)
                continue;
            return unreadable(worktree + QLatin1Char('/') + childPath, errno);
        }
        if (S_ISDIR(status.st_mode)) {
            // The recursion appends to the same `items`, so a subfolder's files sit at that
            // folder's place in name order. The first failure at any depth stops the whole walk.
            if (auto added = addFolderFiles(worktree, childPath, folder, items); !added)
                return added;
            continue;
        }
        if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
            continue;
        IgnoredEntry file;
        file.name = childPath;
        file.relativePath = childPath;
        file.sizeBytes = static_cast<qint64>(status.st_size);
        file.modifiedAt = FileModificationDate::of(status);
        // Each file found takes the classification and linkedFrom of the folder it was given
        // under.
        file.classification = folder.classification;
        file.linkedFrom = folder.linkedFrom;
        items.append({file});
    }
    return {};
}

} // namespace

Result<QList<ArchivedItem>> ArchivedItem::of(const QList<IgnoredEntry>& files, const QString& worktree)
{
    QList<ArchivedItem> items;
    for (const IgnoredEntry& file : files) {
        // Files, and folders whose path is empty, absolute or holds "..", are kept exactly as
        // given and are not expanded here.
        if (!file.isDirectory || !isPlainRelativePath(file.relativePath)) {
            items.append({file});
            continue;
        }
        // Cleaned so that "a//b/" and "a/./b" both become "a/b", the form keptOnce compares.
        const QString relativePath = QDir::cleanPath(file.relativePath);
        struct stat status {};
        const QByteArray source = PathBytes::encode(worktree + QLatin1Char('/') + relativePath);
        // Gone, or no longer a folder: judged as the file it now is.
        if (::lstat(source.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            IgnoredEntry now = file;
            now.isDirectory = false;
            items.append({now});
            continue;
        }
        // The folder's own entry is replaced by its files; an empty folder adds nothing.
        if (auto added = addFolderFiles(worktree, relativePath, file, items); !added)
            return Unexpected(added.error());
    }
    return keptOnce(std::move(items), worktree);
}

QList<ArchivedItem> ArchivedItem::keptOnce(QList<ArchivedItem> items, const QString& worktree)
{
    // Plain paths are compared cleaned and others as they stand, so "x/./y" and "x/y" count as one
    // path.
    const auto pathOf = [](const ArchivedItem& item) {
        return isPlainRelativePath(item.file.relativePath) ? QDir::cleanPath(item.file.relativePath) : item.file.relativePath;
    };
    // Folders given as files: each is copied whole, with everything beneath it.
    QSet<QString> wholeFolders;
    for (const ArchivedItem& item : items) {
        struct stat status {};
        // Only entries given as files that are folders on disk now are collected. Each is copied
        // whole, so any item listed beneath it would be copied a second time.
        if (!item.file.isDirectory && isPlainRelativePath(item.file.relativePath)
            && ::lstat(PathBytes::encode(worktree + QLatin1Char('/') + pathOf(item)).constData(), &status) == 0
            && S_ISDIR(status.st_mode))
            wholeFolders.insert(pathOf(item));
    }
    QSet<QString> taken;
    QList<ArchivedItem> kept;
    for (ArchivedItem& item : items) {
        const QString path = pathOf(item);
        bool beneathWholeFolder = false;
        // Checks each ancestor from nearest to farthest. For "a/b/c" it tests "a/b" (slash 3),
        // then "a" (slash 1); the next search returns -1, which ends the loop.
        for (qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash > 0 && !beneathWholeFolder;
             slash = path.lastIndexOf(QLatin1Char('/'), slash - 1))
            beneathWholeFolder = wholeFolders.contains(path.left(slash));
        // The first occurrence of a path wins. Later duplicates are dropped, and the survivors
        // keep their order.
        if (beneathWholeFolder || taken.contains(path))
            continue;
        taken.insert(path);
        kept.append(std::move(item));
    }
    return kept;
}

bool ArchivedItem::isPlainRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    const QString cleaned = QDir::cleanPath(path);
    // A path such as "./." cleans to "." and would name the worktree itself.
    if (cleaned == QLatin1String("."))
        return false;
    // The ".." test runs on the raw components, so "a/../b" is refused even though it cleans to
    // "b".
    return !path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}
