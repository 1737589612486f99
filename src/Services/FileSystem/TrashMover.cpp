#include "Services/FileSystem/TrashMover.h"

#include "Shared/Foundation/ApplicationSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

Failure failure(const QString& path, const QString& reason, int code = 0)
{
    return PlatformError::fileSystem(QStringLiteral("Could not move %1 to the Trash: %2").arg(path, reason), code);
}

// "<trash>/files/<name>", where the Trash is "Trash" in the data folder, "$topdir/.Trash-$uid" or
// "$topdir/.Trash/$uid".
bool liesInTrash(const QString& trashedPath)
{
    const QFileInfo item(trashedPath);
    const QDir files = item.dir();
    if (files.dirName() != QLatin1String("files"))
        return false;
    QDir trash = files;
    if (!trash.cdUp())
        return false;
    const QString name = trash.dirName();
    if (name == QLatin1String("Trash") || name.startsWith(QLatin1String(".Trash-")))
        return true;
    return trash.cdUp() && trash.dirName() == QLatin1String(".Trash");
}

// Qt keeps looking for a free name for the item's ".trashinfo" file for as long as creating one
// fails, so an "info" folder that takes no new file (not a folder, or not writable by the user)
// would keep the move from ever returning. Absent when `trash` is not a folder or its "info" is
// usable or not there yet (Qt makes it, and fails cleanly when it cannot).
std::optional<QString> unusableInfoFolder(const QString& trash)
{
    if (!QFileInfo(trash).isDir())
        return std::nullopt;
    const QString info = QDir(trash).filePath(QStringLiteral("info"));
    const QFileInfo infoFolder(info);
    if (!infoFolder.exists() && !infoFolder.isSymLink())
        return std::nullopt;
    if (infoFolder.isDir() && ::faccessat(AT_FDCWD, QFile::encodeName(info).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return std::nullopt;
    return info;
}

// Every Trash the system may choose for the item: the home Trash, or one at the top of the item's
// volume.
QStringList possibleTrashes(const QString& path, const QString& homeTrash)
{
    QStringList trashes{homeTrash};
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    if (volume.isValid()) {
        const QDir top(volume.rootPath());
        const QString user = QString::number(::getuid());
        trashes << top.filePath(QStringLiteral(".Trash/") + user) << top.filePath(QStringLiteral(".Trash-") + user);
    }
    return trashes;
}

} // namespace

namespace TrashMover {

Result<QString> moveToTrash(const QString& path)
{
    const auto before = identityOf(path);
    if (!before) {
        const int error = errno;
        return std::unexpected(failure(path, QString::fromLocal8Bit(std::strerror(error)), error));
    }

    // Without the data folder, Qt cannot set up the home Trash and still reports success after
    // moving the item into "files" beneath the current directory.
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataFolder.isEmpty())
        return std::unexpected(failure(path, QStringLiteral("the user's data folder is unknown")));
    if (auto made = ApplicationSupport::ensureDirectory(dataFolder); !made)
        return std::unexpected(failure(path, made.error().description()));
    // The same happens when the home Trash cannot be made there (something else in its place),
    // so it is made here first, as Qt would make it: private to the user.
    const QString homeTrash = QDir(dataFolder).filePath(QStringLiteral("Trash"));
    if (::mkdir(QFile::encodeName(homeTrash).constData(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        return std::unexpected(failure(path, QString::fromLocal8Bit(std::strerror(error)), error));
    }
    if (!QFileInfo(homeTrash).isDir())
        return std::unexpected(failure(path, QStringLiteral("%1 is not a folder").arg(homeTrash), ENOTDIR));
    for (const QString& trash : possibleTrashes(path, homeTrash)) {
        if (const auto info = unusableInfoFolder(trash))
            return std::unexpected(failure(path, QStringLiteral("%1 is not a folder the user may write in").arg(*info), EACCES));
    }

    QFile item(path);
    if (!item.moveToTrash())
        return std::unexpected(failure(path, item.errorString()));
    const QString trashedPath = item.fileName();

    if (identityOf(path) == before)
        return std::unexpected(failure(path, QStringLiteral("it is still in its place")));
    if (identityOf(trashedPath) != before)
        return std::unexpected(failure(path, QStringLiteral("it cannot be found in the Trash")));
    if (!liesInTrash(trashedPath)) {
        // Put it back where the user expects it rather than leave it in an unexpected folder.
        const bool restored = !identityOf(path)
            && std::rename(QFile::encodeName(trashedPath).constData(), QFile::encodeName(path).constData()) == 0;
        if (restored) {
            const QFileInfo trashed(trashedPath);
            QFile::remove(trashed.dir().filePath(QStringLiteral("../info/%1.trashinfo").arg(trashed.fileName())));
        }
        const QString where = restored ? QStringLiteral("it was moved back") : QStringLiteral("it is now at %1").arg(trashedPath);
        return std::unexpected(failure(path, QStringLiteral("the system put it outside the Trash; ") + where));
    }
    return trashedPath;
}

} // namespace TrashMover
