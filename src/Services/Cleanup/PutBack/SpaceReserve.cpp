// Put-back: allocates the reserve file's blocks beside the index, and deletes it.
#include "Services/Cleanup/PutBack/SpaceReserve.h"

#include "Services/RecoveryVault/FileItem.h"
#include "Shared/Foundation/PathBytes.h"

#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

QString SpaceReserve::pathBeside(const QString& indexPath)
{
    return QFileInfo(indexPath).path() + QStringLiteral("/tallowmere-put-back-reserve");
}

Result<void> SpaceReserve::make(const QString& indexPath, qint64 indexBytes)
{
    const QString path = pathBeside(indexPath);
    const QByteArray native = PathBytes::encode(path);
    const int descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return std::unexpected(FileItem::failure(QStringLiteral("Could not set aside room to put the worktree back in"), path, errno));
    // Blocks the file system really holds for the file (written out where it cannot allocate
    // without writing), so that no other write can take them.
    int error = ::posix_fallocate(descriptor, 0, static_cast<off_t>(std::max<qint64>(indexBytes, 0) + headroomBytes));
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(native.constData());
        return std::unexpected(FileItem::failure(QStringLiteral("Could not set aside room to put the worktree back in"), path, error));
    }
    return {};
}

void SpaceReserve::release(const QString& indexPath)
{
    ::unlink(PathBytes::encode(pathBeside(indexPath)).constData());
}
