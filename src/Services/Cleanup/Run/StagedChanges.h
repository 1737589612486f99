// Cleanup run: the user's staged changes, read so that staging the files never loses an only copy.
#pragma once

#include "Services/Git/GitCommandRunner.h"
#include "Shared/Errors/Failure.h"

#include <QSet>
#include <QString>
#include <QStringList>

// What a worktree's index holds apart from its HEAD commit (apart from nothing, on a branch with no
// commit yet), read by a run that preserves just before it stages the reviewed files: the
// deletions the user staged, and the files whose staged version is in no commit and no longer on
// disk. Staging such a file anew would replace the only copy of that version, so the run commits
// the index as staged first.
class StagedChanges {
public:
    // Reads the index against HEAD and against the files; git may run the repository's filters on
    // files whose time stamps changed, as `git add` does. Fails with git's error.
    static Result<StagedChanges> read(const GitCommandRunner& git, const QString& worktree);

    // The message of the commit of the index as staged, made before the commit of the files.
    static QString stagedCommitMessage(const QString& commitMessage);

    // Of the reviewed `paths`, those to hand to `git add`: a path whose deletion is staged and that
    // is gone from the disk is left out (git add knows nothing of it), as the index already holds
    // the deletion that the commit records.
    QStringList toStage(const QStringList& paths, const QString& worktree) const;
    // Of the reviewed `paths`, those whose staged version differs from both HEAD and the file.
    QStringList versionsOnlyInIndex(const QStringList& paths) const;

private:
    QSet<QString> m_deleted;
    // Staged other than as a deletion.
    QSet<QString> m_staged;
    // The file differs from the index.
    QSet<QString> m_unstaged;
};
