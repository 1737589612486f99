// Git index: a worktree's index file mapped into memory for one read, without starting git.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

#include <sys/stat.h>

// An index can be large, so it is mapped rather than read; git replaces the index by renaming a
// new file over it, so the mapped file never changes beneath the reader.
namespace IndexFileMapping {

enum class Found {
    // The reader was handed the file.
    mapped,
    // The Git directory holds no index file: git takes that as an empty index.
    none,
    // Something is there that could not be mapped: not a plain, non-empty file this user may read,
    // or the Git directory is not a folder.
    unmapped,
};

// Hands `read` the contents and the status of the index file in `gitDirectory`, mapped for the call.
Found read(const QString& gitDirectory, const std::function<void(QByteArrayView contents, const struct stat& status)>& read);

} // namespace IndexFileMapping
