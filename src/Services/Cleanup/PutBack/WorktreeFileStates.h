// Put-back: the files' states before and after a run, to tell whether it left them as they were.
#pragma once

#include "Services/Git/GitCommandRunner.h"
#include "Shared/Errors/Failure.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/stat.h>

// The state of every file of a worktree that git status names (changed, untracked and ignored
// ones), and of every file beneath a wholly ignored folder that is not rebuildable output (local
// settings, keys, notes: git names only the folder, `IgnoredFolderWalk` bounds the look): what it
// is, its size, its permissions and when its content last changed. Files git calls unchanged need
// no state of their own: should one change, the next status names it.
//
// A cleanup takes it before its first change and again once it put the worktree back, and says the
// worktree was left as it was only when the two compare equal: a hook (pre-commit, post-checkout,
// ...) may rewrite files and then fail, and the put-back returns HEAD and the index, not files.
class WorktreeFileStates {
public:
    // Runs one `git status` that starts no program the repository's configuration names, and
    // reads each path's own entry (a link is not followed). Fails with the status's error.
    static Result<WorktreeFileStates> take(const GitCommandRunner& git, const QString& worktreePath);

    // The paths whose state differs from `before`, or that only this one names, sorted. A path
    // only `before` names is compared with its entry as it is now.
    QStringList changedSince(const WorktreeFileStates& before) const;

    // Kept in a run's record, so that a later start compares as the run would have: every path
    // with its state as numbers ("files"), and the folders not looked through in full
    // ("foldersNotCompared"). `fromJson` of anything else is absent.
    QJsonObject toJson() const;
    static std::optional<WorktreeFileStates> fromJson(const QString& worktreePath, const QJsonObject& object);

    bool operator==(const WorktreeFileStates&) const = default;

    // The wholly ignored folders whose files could not all be looked at (past the walk's bounds, or
    // unreadable), in git's order: a change beneath them would go unseen.
    const QStringList& uncomparedFolders() const { return m_uncomparedFolders; }
    // The folders that this state or `before` could not look through in full, `before`'s first.
    QStringList uncomparedFoldersWith(const WorktreeFileStates& before) const;

    // When the files a text names changed: while the cleanup ran, or after the program stopped
    // (found at its next start, with what was kept of the worktree just before it stopped).
    enum class Changed { whileTheCleanupRan, afterTallowmereStopped };
    // "These files changed while the cleanup ran, by a hook of the repository or another program: a, b and 3 more.", or
    // "These files changed after Tallowmere stopped and are kept as they are: a, b.", naming at most ten.
    static QString changedText(const QStringList& paths, Changed when = Changed::whileTheCleanupRan);

    // One path's state, as every comparison of a worktree's files takes it.
    struct FileState {
        bool exists = false;
        // The type bits; folders compare by type alone (what lies beneath is named on its own).
        unsigned type = 0;
        unsigned permissions = 0;
        qint64 size = 0;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;

        bool operator==(const FileState&) const = default;
    };

    // The path's own entry now (a link is not followed); absent ones compare as not existing.
    static FileState stateOf(const QString& worktreePath, const QString& path);
    // The state of an entry of that status.
    static FileState stateFrom(const struct stat& status);

private:

    QString m_worktreePath;
    QMap<QString, FileState> m_states;
    QStringList m_uncomparedFolders;
};
