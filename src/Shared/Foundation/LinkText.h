#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace LinkText {

// The text of the symbolic link at `path` (the path's bytes, as the file system names it), as the
// link holds it, never resolved; absent when `path` is no link or the text cannot be read whole.
std::optional<QByteArray> of(const QByteArray& path);

// Where the text `text` of the link at `relativePath` (relative to the folder `folder`) leads, read
// as a path, component by component (a link met on the way is not followed): its place relative to
// `folder`, "." for `folder` itself; absent when it leads out of `folder`. A text that climbs out
// of `folder` and names it again leads within it ("../wt/config/dev.env" of a link at the top of
// "/work/wt"), as does an absolute text beginning with it. `folder` counts as given and with its
// links resolved (when it is gone, those of its nearest existing ancestor), and ".." climbs from
// the resolved one, as the system climbs; ".." at the root stays there. With no absolute `folder`
// given, an absolute text never leads within and a relative one only when it never leaves.
std::optional<QString> placeWithin(const QString& folder, const QString& relativePath, const QString& text);

// Whether the relative text `text` of the link at `relativePath` reaches `place` (both relative to
// one folder) without leaving that folder on the way: restored elsewhere, it can keep its text.
bool reachesWithoutLeaving(const QString& relativePath, const QString& text, const QString& place);

// The text that leads from the folder of the link at `relativePath` to `place`, both relative to
// one folder: "." for the link's own folder.
QString relativeText(const QString& relativePath, const QString& place);

} // namespace LinkText
