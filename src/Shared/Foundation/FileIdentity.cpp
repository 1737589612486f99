/*
 * Reads device and inode numbers with lstat, so a link is examined rather than followed, and walks
 * a path from the root to find its first symbolic link.
 */
#include "Shared/Foundation/FileIdentity.h"

#include "Shared/Foundation/PathBytes.h"

#include <sys/stat.h>

std::optional<FileIdentity> FileIdentity::of(const QString& path)
{
    struct stat status {};
    if (::lstat(PathBytes::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
}

std::optional<QString> FileIdentity::firstSymbolicLink(const QString& path)
{
    QString prefix;
    // Prefixes grow one component at a time: for "/a/b", "/a" is checked before "/a/b".
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + component;
        struct stat status {};
        if (::lstat(PathBytes::encode(prefix).constData(), &status) != 0)
            return std::nullopt;
        if (S_ISLNK(status.st_mode))
            return prefix;
    }
    return std::nullopt;
}
