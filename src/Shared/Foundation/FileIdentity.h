#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The device and inode of a file-system item: what tells the folder found earlier from another
// one put at the same path since.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileIdentity&) const = default;

    // The item at `path` itself, never what a symbolic link there points to; absent when nothing
    // can be read there.
    static std::optional<FileIdentity> of(const QString& path);

    // The first folder or item along the absolute `path` (its own last component included) that
    // is a symbolic link, checked one component at a time from the root; absent when there is
    // none, or when the path stops existing before one is found.
    static std::optional<QString> firstSymbolicLink(const QString& path);
};
