#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

#include <dirent.h>

namespace DirectoryNames {

// The names an open listing holds, "." and ".." left out, as bytes and in byte order. Absent when
// the listing could not be read to its end; errno then says why.
std::optional<QList<QByteArray>> sorted(DIR* listing);

} // namespace DirectoryNames
