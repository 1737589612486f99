// Interrupted runs: every entry of a worktree with its type and state, as kept beside a run's record.
#pragma once

#include "Services/Cleanup/PutBack/WorktreeFileStates.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Every entry beneath a worktree's folder (`WorktreeEntries::walk`: links not followed) with its
// type and, unless it is a folder, its permissions, size and the time its content last changed, as
// `WorktreeFileStates` compares a file. A run takes them just before it hands the worktree to
// `git worktree remove` and keeps them beside its record; the next start tells by them whether git
// began (git's removal only ever deletes: an entry gone is all that shows it), and which files
// someone added or changed after the run stopped.
class WorktreeEntryStates {
public:
    // Walks the worktree now; absent when its folder cannot be opened.
    static std::optional<WorktreeEntryStates> take(const QString& worktreePath);

    // As kept in a file (compressed); `decoded` of anything else is absent.
    QByteArray encoded() const;
    static std::optional<WorktreeEntryStates> decoded(const QByteArray& bytes);

    // The digest of the names and types alone, in walk order; a run's record notes it, and a
    // record written before the states were kept holds only it.
    QString digest() const;

    // Every entry here is in `now` with the same type: nothing was deleted since.
    bool noneGoneFrom(const WorktreeEntryStates& now) const;

    // The entries here that are not in `now` with the same type, in walk order, as texts name
    // them (a folder with a "/" after it); what was beneath a folder named is not named again.
    QStringList goneFrom(const WorktreeEntryStates& now) const;

    // Whether the entry at `relativePath` of the worktree as it is on disk now (not followed if a
    // link) differs from its state here; an entry missing here or there differs from one present.
    bool changedSince(const QString& worktreePath, const QString& relativePath) const;

private:
    using FileState = WorktreeFileStates::FileState;

    // In walk order, for the digest; `m_states` for the look-ups.
    QList<QByteArray> m_order;
    QHash<QByteArray, FileState> m_states;
};
