// Git: tells case apart by whether ".GIT" is missing or another entry than ".git".
#include "Services/Git/FolderCaseSensitivity.h"

#include "Shared/Foundation/PathBytes.h"

#include <cerrno>

#include <sys/stat.h>

bool FolderCaseSensitivity::tellsCaseApart(const QString& folder)
{
    const QByteArray base = PathBytes::encode(folder);
    struct stat own {};
    struct stat other {};
    if (::lstat((base + "/.git").constData(), &own) != 0)
        return false;
    if (::lstat((base + "/.GIT").constData(), &other) != 0)
        return errno == ENOENT;
    return own.st_dev != other.st_dev || own.st_ino != other.st_ino;
}
