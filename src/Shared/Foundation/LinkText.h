#pragma once

#include <QByteArray>

#include <optional>

namespace LinkText {

// The text of the symbolic link at `path` (the path's bytes, as the file system names it), as the
// link holds it, never resolved; absent when `path` is no link or the text cannot be read whole.
std::optional<QByteArray> of(const QByteArray& path);

} // namespace LinkText
