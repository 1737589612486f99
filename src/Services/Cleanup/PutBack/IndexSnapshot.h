// Put-back: the index bytes kept before a run stages anything, to give them back exactly.
#pragma once

#include "Services/Git/GitCommandRunner.h"
#include "Shared/Errors/Failure.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The bytes of a worktree's index file, kept before the cleanup stages anything, so that a run
// stopped before its commit can give the user back the index exactly as it was: what the user had
// staged, what not, intent-to-add entries and all. Nothing else restores it exactly (`git reset`
// would drop the user's own staged content, `read-tree` the entries a tree cannot hold).
class IndexSnapshot {
public:
    // Asks git where the worktree's index lies and reads it; a worktree without an index file
    // gives a snapshot of that absence. Fails when git cannot say or the file cannot be read.
    static Result<IndexSnapshot> take(const GitCommandRunner& git, const QString& worktree);
    // Where git keeps the worktree's index file.
    static Result<QString> locate(const GitCommandRunner& git, const QString& worktree);

    // Puts the kept bytes back the way git writes its index: into "index.lock", created
    // exclusively (so a git process at work there is never overwritten; one that holds it is
    // waited for a few seconds), with the file's former permissions, then renamed over the index.
    // An index that already holds the kept bytes is left alone. Kept bytes whose own checksum
    // does not match them (a damaged copy) are never written: the call fails with `damagedText`.
    // A snapshot of no index removes the index.
    Result<void> restore() const;

    // Why a damaged copy of the index at `path` was not written back.
    static QString damagedText(const QString& path);

    // A snapshot kept elsewhere (beside the run's record) and read back.
    static IndexSnapshot of(QString path, std::optional<QByteArray> bytes, unsigned mode);

    const QString& path() const { return m_path; }
    // Absent: there was no index file.
    const std::optional<QByteArray>& bytes() const { return m_bytes; }
    unsigned mode() const { return m_mode; }

private:
    QString m_path;
    // Absent: there was no index file.
    std::optional<QByteArray> m_bytes;
    unsigned m_mode = 0644;
};
