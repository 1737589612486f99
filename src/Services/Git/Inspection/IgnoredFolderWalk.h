// Git inspection: a bounded look inside a wholly ignored folder for files that look sensitive.
#pragma once

#include <QList>
#include <QString>

// Looks inside a wholly ignored folder for files that look sensitive. Git reports such a folder
// as one entry ("local/"), classified by its own name, while `local/.env` or `keys/server.pem`
// beneath it would go with the worktree like any other of its files.
//
// The walk is bounded: it looks at no more than `entryLimit` entries, never follows a symbolic
// link and never enters a folder on another device. Folders whose name marks rebuildable output
// are entered too: inside a folder of local files, "build" or "out" may hold a key. Names keep
// their exact bytes (`PathBytes`). A folder whose name looks sensitive is reported as a whole, not
// entered.
namespace IgnoredFolderWalk {

// Enough for any folder of hand-kept local files (notes, keys, scratch data) while keeping the
// walk within a few tens of milliseconds; a folder with more entries needs a person to look at it.
inline constexpr int entryLimit = 10'000;
// Deeper folders are not entered (each open level holds a descriptor).
inline constexpr int depthLimit = 64;

struct Found {
    // Relative to the worktree, beginning with the walked folder's own path.
    QString relativePath;
    bool isDirectory = false;
};

struct Findings {
    // In walk order: depth first, each folder's entries in byte order of their names.
    QList<Found> found;
    // Whether every entry beneath the folder was looked at: false past the entry or depth limit,
    // when a folder could not be read, or when another device is mounted beneath it.
    bool complete = true;
};

// Walks the folder `relativeFolder` of `worktree`. A folder that is gone, or is not a folder
// (a link to one included), has nothing beneath it to find.
Findings sensitiveFiles(const QString& worktree, const QString& relativeFolder, int limit = entryLimit);

// Every file and link beneath the folder, within the same bounds, whatever the names: folders are
// all entered and none is listed.
Findings everyFile(const QString& worktree, const QString& relativeFolder, int limit = entryLimit);

// Every symbolic link beneath the folder, within the same bounds: folders are all entered.
Findings links(const QString& worktree, const QString& relativeFolder, int limit = entryLimit);

} // namespace IgnoredFolderWalk
