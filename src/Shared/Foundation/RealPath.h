// Foundation: a path with every symbolic link resolved, by the system's realpath.
#pragma once

#include <QString>

#include <optional>

namespace RealPath {

// The absolute path `path` leads to once every link on the way is followed (its bytes kept as
// `PathBytes` names them); absent when nothing is there (a dangling link included) or it cannot
// be resolved.
std::optional<QString> of(const QString& path);

} // namespace RealPath
