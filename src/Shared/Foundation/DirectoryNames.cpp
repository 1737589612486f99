/*
 * Lists an open directory's entry names, without the dot entries, sorted bytewise.
 */
#include "Shared/Foundation/DirectoryNames.h"

#include <algorithm>
#include <cerrno>

std::optional<QList<QByteArray>> DirectoryNames::sorted(DIR* listing)
{
    QList<QByteArray> names;
    errno = 0;
    while (const dirent* child = ::readdir(listing)) {
        const QByteArray name(child->d_name);
        if (name != "." && name != "..")
            names.append(name);
        // Cleared each round, so errno after the loop reflects only the readdir that ended it.
        errno = 0;
    }
    if (errno != 0)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}
