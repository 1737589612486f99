#pragma once

#include "Models/IgnoredEntryClass.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// An ignored file or folder of a worktree, as git reports it: a wholly ignored folder, or an
// ignored file at any depth.
struct IgnoredEntry {
    // What the user is shown: the inspector puts the same text as in `relativePath` here.
    QString name;
    // Relative to the worktree folder, without a trailing "/".
    QString relativePath;
    bool isDirectory = false;
    qint64 sizeBytes = 0;
    // Content modification date, absent when unknown.
    std::optional<QDateTime> modifiedAt;
    IgnoredEntryClass classification = IgnoredEntryClass::unknown;
    // For a sensitive folder, the files beneath it, as measured with its size; absent otherwise.
    std::optional<qint64> fileCount;
    // False while a folder's size was not measured yet (`sizeBytes` is 0 then, not its size).
    bool sizeIsMeasured = true;
    // For a folder of unknown kind, whether what it holds could not all be looked through for
    // sensitive files (too many entries, a part that cannot be read, another device beneath it).
    bool contentsUnchecked = false;
    // For a folder, whether a Git repository or worktree of its own (an entry named ".git") lies
    // beneath it, as far as its size walk saw, that holds something of its own; a clone whose
    // commits are all on its remote and that holds no other work does not count.
    bool holdsRepository = false;
    // Not ignored at all: an untracked file whose name looks sensitive. It is kept out of the
    // preservation commit as a sensitive ignored file is, and the Recovery Vault keeps it instead.
    bool isUntracked = false;
    // For a symbolic link, wherever it leads: the link's text. The entry is the link only; what it
    // points to out of the worktree is not the worktree's and stays when the worktree goes, and
    // what it points to inside is an entry (or a tracked file) of its own. Absent for anything else,
    // and in entries of files written before links inside the worktree carried it.
    std::optional<QString> linkTarget;
    // For an ignored file or folder (or an untracked file) that a link looking sensitive leads to
    // (`id_rsa -> private/real`), whatever its own name: the path of that link. Such an entry is
    // sensitive, as the link is, so what the link leads to is kept with it, never committed.
    // Absent for anything else.
    std::optional<QString> linkedFrom;

    QString id() const { return relativePath; }

    bool operator==(const IgnoredEntry&) const = default;

    // Keys are the field names; `modifiedAt` and `fileCount` are left out when absent, and
    // `sizeIsMeasured` when true (files written before it existed read as measured), and
    // `contentsUnchecked`, `holdsRepository` and `isUntracked` when false, `linkTarget` and
    // `linkedFrom` when absent;
    // the class is its raw value.
    QJsonObject toJson() const;
    // Absent when a key is missing, has the wrong type, or the class is unknown.
    static std::optional<IgnoredEntry> fromJson(const QJsonObject& object);
};
