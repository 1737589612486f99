#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// Reads the paths of a Git index file's entries without starting git: versions 2, 3 and 4 of
// the format, SHA-1 object names. Every stage of an unmerged path, intent-to-add and
// skip-worktree entries and gitlinks are listed, as `git ls-files` lists them.
//
// The file comes from a repository on disk and is outside input: every length and offset is
// checked. Anything but a plain, whole index (an unknown signature or version, a bad checksum,
// a split or sparse index, an extension git would refuse, an entry that does not parse, bytes
// left over) gives no answer, never an empty one: the caller then asks git.
class GitIndexReader {
public:
    // The entry paths in the order the index holds them.
    static std::optional<QList<QByteArray>> entryPaths(QByteArrayView contents);
};
