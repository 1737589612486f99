#include "Services/FileSystem/TrashMover.h"

#include "Shared/Foundation/ApplicationSupport.h"
#include "Shared/Foundation/FileIdentity.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt names the record of a trashed item after it ("<name>.trashinfo", or "<name>-0001.trashinfo"
// when the name is taken) and, in Qt 6.4, retries for ever while the file system refuses that
// name; names longer than this are refused before anything moves.
constexpr qsizetype LongestTrashableName = 255 - qsizetype(sizeof("-0001.trashinfo") - 1);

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

// The record the Trash keeps of where an item came from, written in the freedesktop Trash format:
// the path escaped as in URLs, so no byte of a name (a line break, say) can end the line and add
// keys of its own; absolute for the home Trash, relative to the volume's top for a Trash there.
// Qt 6.4 writes the path unescaped, so its record is replaced.
Result<void> writeTrashInfo(const QString& trashedPath, const QString& originalPath, const QString& homeTrash)
{
    const QFileInfo trashed(trashedPath);
    const QDir trash = QFileInfo(trashed.absolutePath()).dir();
    QString recorded = originalPath;
    if (StandardizedPath::of(trash.absolutePath()) != StandardizedPath::of(homeTrash)) {
        QDir top = trash;
        if (!trash.dirName().startsWith(QLatin1String(".Trash-")))
            top.cdUp();
        top.cdUp();
        const QString prefix = top.absolutePath() == QLatin1String("/") ? QStringLiteral("/") : top.absolutePath() + QLatin1Char('/');
        if (originalPath.startsWith(prefix))
            recorded = originalPath.mid(prefix.size());
    }
    const QByteArray contents = "[Trash Info]\nPath=" + QFile::encodeName(recorded).toPercentEncoding("/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toUtf8() + '\n';

    // Replaced in one step, through a file whose name no file manager takes for a record.
    const QString info = trash.filePath(QStringLiteral("info/") + trashed.fileName() + QStringLiteral(".trashinfo"));
    QTemporaryFile replacement(trash.filePath(QStringLiteral("info/.tallowmere-XXXXXX")));
    if (!replacement.open() || replacement.write(contents) != contents.size() || !replacement.flush())
        return std::unexpected(PlatformError::fileSystem(
            QStringLiteral("Could not record where %1 came from in the Trash: %2").arg(originalPath, replacement.errorString())));
    if (std::rename(QFile::encodeName(replacement.fileName()).constData(), QFile::encodeName(info).constData()) != 0) {
        const int error = errno;
        return std::unexpected(PlatformError::fileSystem(
            QStringLiteral("Could not record where %1 came from in the Trash: %2").arg(originalPath, QString::fromLocal8Bit(std::strerror(error))),
            error));
    }
    replacement.setAutoRemove(false);
    return {};
}

} // namespace

namespace TrashMover {

Result<QString> moveToTrash(const QString& path)
{
    const QString notUtf8 = QStringLiteral("its name is not valid UTF-8 text, so it cannot be named exactly; it was left in place");
    // Qt's move would name another item (one whose name holds replacement marks), or none.
    if (!PathBytes::namedExactlyByQt(path))
        return std::unexpected(failure(path, notUtf8, EILSEQ));
    const auto before = FileIdentity::of(path);
    if (!before) {
        const int error = errno;
        // A name that is not UTF-8 reaches here with its bytes already replaced: the path names
        // something else, and "no such file" would hide why.
        if (path.contains(QChar::ReplacementCharacter))
            return std::unexpected(failure(path, notUtf8, error));
        return std::unexpected(failure(path, QString::fromLocal8Bit(std::strerror(error)), error));
    }
    const qsizetype nameBytes = QFile::encodeName(QFileInfo(path).fileName()).size();
    if (nameBytes > LongestTrashableName)
        return std::unexpected(failure(path, QStringLiteral("its name is %1 bytes long, and the Trash takes names of at most %2 bytes; "
                                                            "it was left in place").arg(nameBytes).arg(LongestTrashableName),
                                       ENAMETOOLONG));
    const QString originalPath = QFileInfo(path).absoluteFilePath();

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

    if (FileIdentity::of(path) == before)
        return std::unexpected(failure(path, QStringLiteral("it is still in its place")));
    if (FileIdentity::of(trashedPath) != before)
        return std::unexpected(failure(path, QStringLiteral("it cannot be found in the Trash")));
    if (!liesInTrash(trashedPath)) {
        // Put it back where the user expects it rather than leave it in an unexpected folder.
        const bool restored = !FileIdentity::of(path)
            && std::rename(QFile::encodeName(trashedPath).constData(), QFile::encodeName(path).constData()) == 0;
        if (restored) {
            const QFileInfo trashed(trashedPath);
            QFile::remove(trashed.dir().filePath(QStringLiteral("../info/%1.trashinfo").arg(trashed.fileName())));
        }
        const QString where = restored ? QStringLiteral("it was moved back") : QStringLiteral("it is now at %1").arg(trashedPath);
        return std::unexpected(failure(path, QStringLiteral("the system put it outside the Trash; ") + where));
    }
    // The item is in the Trash by now; a record that cannot be mended is reported, not hidden.
    if (auto recorded = writeTrashInfo(trashedPath, originalPath, homeTrash); !recorded)
        return std::unexpected(recorded.error());
    return trashedPath;
}

} // namespace TrashMover
