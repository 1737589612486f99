#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace LinkText {

// The text of the symbolic link at `path` (the path's bytes, as the file system names it), as the
// link holds it, never resolved; absent when `path` is no link or the text cannot be read whole.
std::optional<QByteArray> of(const QByteArray& path);

// Where the text `text` of the link at `relativePath` (relative to the folder `folder`) leads, read
// as a path and nothing more (a link met on the way is not followed): its place relative to
// `folder`, "." for `folder` itself; absent when it leads out of `folder`. An absolute text leads
// inside only when it begins with `folder` (standardized); with no `folder` given, never.
std::optional<QString> placeWithin(const QString& folder, const QString& relativePath, const QString& text);

// The text that leads from the folder of the link at `relativePath` to `place`, both relative to
// one folder: "." for the link's own folder.
QString relativeText(const QString& relativePath, const QString& place);

} // namespace LinkText
