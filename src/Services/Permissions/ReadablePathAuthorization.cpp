#include "Services/Permissions/ReadablePathAuthorization.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Result<PathAccessToken> ReadablePathAuthorization::beginAccess(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (native.isEmpty() || ::stat(native.constData(), &status) != 0) {
        // A folder on the way that may not be searched hides whether the path exists; saying it
        // is gone would send the user to remove a folder that is still there.
        if (!native.isEmpty() && errno == EACCES)
            return std::unexpected(Failure(TallowmereError::permissionDenied(path)));
        return std::unexpected(Failure(TallowmereError::pathMissing(path)));
    }
    if (::faccessat(AT_FDCWD, native.constData(), R_OK, AT_EACCESS) != 0)
        return std::unexpected(Failure(TallowmereError::permissionDenied(path)));
    return PathAccessToken{path, {}};
}

Result<std::optional<QByteArray>> ReadablePathAuthorization::authorizationData(const QString&)
{
    return std::nullopt;
}

Result<std::optional<QString>> ReadablePathAuthorization::resolve(const QByteArray&)
{
    return std::nullopt;
}
