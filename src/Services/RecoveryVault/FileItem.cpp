// Recovery Vault: tests, deletes and makes private folders with lstat, mkdir and rmdir.
#include "Services/RecoveryVault/FileItem.h"

#include "Services/RecoveryVault/ResolvedPath.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace FileItem {

// lstat does not follow a link, so a dangling link still counts as present.
bool exists(const QString& path)
{
    struct stat status {};
    return ::lstat(PathBytes::encode(path).constData(), &status) == 0;
}

Result<void> remove(const QString& path)
{
    std::error_code error;
    // With an error_code, remove_all reports failure through `error` instead of throwing. A path
    // that does not exist removes nothing and sets no error.
    std::filesystem::remove_all(std::filesystem::path(PathBytes::encode(path).toStdString()), error);
    if (error)
        return std::unexpected(failure(QStringLiteral("Could not delete"), path, error.value()));
    return {};
}

Result<void> makePrivateFolders(const QString& base, const QString& path)
{
    // Both paths are standardized first, so the equality and inside tests compare like with like.
    const QString root = StandardizedPath::of(base);
    const QString target = StandardizedPath::of(path);
    if (target == root)
        return {};
    if (!ResolvedPath::isStrictlyInside(target, root))
        return std::unexpected(failure(QStringLiteral("Could not create the folder"), target, EINVAL));

    QString current = root;
    // Walks the components after the root and its slash. With root "/v" and target "/v/r/a", it
    // handles "r" and then "a", one folder at a time.
    for (const QString& component : target.mid(root.size() + 1).split(QLatin1Char('/'))) {
        current += QLatin1Char('/') + component;
        const QByteArray encoded = PathBytes::encode(current);
        if (::mkdir(encoded.constData(), 0700) == 0)
            continue;
        const int error = errno;
        struct stat status {};
        // EEXIST is accepted only when lstat then shows a real folder there. A link, even one to a
        // folder, is not S_ISDIR under lstat, so it fails with ENOTDIR.
        if (error != EEXIST || ::lstat(encoded.constData(), &status) != 0)
            return std::unexpected(failure(QStringLiteral("Could not create the folder"), current, error));
        if (!S_ISDIR(status.st_mode))
            return std::unexpected(failure(QStringLiteral("Could not create the folder"), current, ENOTDIR));
    }
    return {};
}

namespace {

// Removes every empty folder beneath the folder `encoded` names, deepest first; whether it is
// left empty.
bool sweptEmpty(const QByteArray& encoded)
{
    // A folder that cannot be opened reports itself as not empty, so its caller keeps it.
    DIR* folder = ::opendir(encoded.constData());
    if (!folder)
        return false;
    bool empty = true;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray child = encoded + '/' + name;
        struct stat status {};
        // A link to a folder is not a folder here, and stays.
        if (::lstat(child.constData(), &status) == 0 && S_ISDIR(status.st_mode) && sweptEmpty(child)
            && ::rmdir(child.constData()) == 0)
            continue;
        empty = false;
    }
    ::closedir(folder);
    return empty;
}

} // namespace

void removeEmptyFolders(const QString& path)
{
    const QByteArray encoded = PathBytes::encode(path);
    struct stat status {};
    // The top folder is removed only when its sweep left it empty, and rmdir's result is not
    // checked.
    if (::lstat(encoded.constData(), &status) == 0 && S_ISDIR(status.st_mode) && sweptEmpty(encoded))
        ::rmdir(encoded.constData());
}

Failure failure(const QString& what, const QString& path, int error)
{
    // Gives, for example, "Could not delete /v/x: Permission denied", with the reason text
    // converted from the local encoding.
    return PlatformError::fileSystem(
        QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))), error);
}

} // namespace FileItem
