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

    // Of the reviewed paths, those to hand to `git add`: the `tracked` ones whose deletion is not
    // staged, then the `untracked` ones. The index already holds a staged deletion, which the
    // commit records; a file left on disk there is untracked (staged only as one of `untracked`)
    // or ignored (git add refuses it), as the user meant when stopping tracking it.
    QStringList toStage(const QStringList& tracked, const QStringList& untracked) const;
    // Of the reviewed `paths`, those whose staged version differs from both HEAD and the file.
    QStringList versionsOnlyInIndex(const QStringList& paths) const;

private:
    QSet<QString> m_deleted;
    // Staged other than as a deletion.
    QSet<QString> m_staged;
    // The file differs from the index.
    QSet<QString> m_unstaged;
};
