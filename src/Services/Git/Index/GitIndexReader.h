// Git index: an index file's entries parsed without git, and nothing unless the index is plain.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>

#include <array>
#include <cstdint>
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
    // What the index records of one entry.
    struct Entry {
        QByteArray path;
        // Git's mode: 0100644 or 0100755 a file, 0120000 a link, 0160000 a gitlink.
        std::uint32_t mode = 0;
        // The object name in hexadecimal.
        QByteArray objectName;
        // The file's size, modification and change times when git last compared it, as the index
        // keeps them (the size's lower 32 bits; 0 where git could not vouch for the entry).
        std::uint32_t recordedSize = 0;
        std::uint32_t modifiedSeconds = 0;
        std::uint32_t modifiedNanoseconds = 0;
        std::uint32_t changedSeconds = 0;
        std::uint32_t changedNanoseconds = 0;
        bool assumeUnchanged = false;
        bool skipWorktree = false;

        bool isGitlink() const { return (mode & 0170000) == 0160000; }
        bool operator==(const Entry&) const = default;
    };

    // The entry paths in the order the index holds them.
    static std::optional<QList<QByteArray>> entryPaths(QByteArrayView contents);

    // The entries git status passes over, in the order the index holds them: those marked
    // assume-unchanged or skip-worktree, whose files git does not compare, and the gitlinks, whose
    // folders hold repositories of their own. The checksum is not verified (git does not verify
    // it when it reads the index either), so that a large index costs one pass.
    static std::optional<QList<Entry>> flaggedEntriesAndGitlinks(QByteArrayView contents);

    // The entries at `paths` (as the index spells them) that are merged (stage 0), in the order the
    // index holds them: a path without such an entry is left out. The checksum is not verified.
    static std::optional<QList<Entry>> mergedEntriesAt(QByteArrayView contents, const QSet<QByteArray>& paths);

    // The objects of this repository that the entries name, each once, in hexadecimal: gitlinks
    // (commits of another repository) and intent-to-add entries (which name no content) left out.
    // The checksum is not verified.
    static std::optional<QList<QByteArray>> objectNames(QByteArrayView contents);
};
