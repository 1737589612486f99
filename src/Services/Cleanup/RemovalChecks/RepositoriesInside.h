// Which repositories found inside a worktree may go with it, and what the others hold.
#pragma once

#include "Services/Git/GitCommandRunner.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// The repositories a survey found inside a worktree, judged: a gitlink of the worktree's index
// (asked with `git ls-files`, which runs no program the repository names) passes; a clone whose
// ".git" is a folder, that git's status would not list as untracked (a commit would take it as a
// gitlink, which git then will not remove), passes when it holds nothing of its own
// (NestedRepositoryHoldings).
struct RepositoriesInside {
    // Those that do not count as repositories inside.
    QSet<QString> passing;
    // What each clone that was asked and holds something holds, for the refusal to name.
    QHash<QString, QStringList> holdings;
    // The clones that hold nothing of their own and go with the worktree, in the order given.
    QStringList thatGo;

    // Judges `repositories`, relative to the worktree whose folder is `worktreePath`.
    static RepositoriesInside judged(const GitCommandRunner& git, const QString& worktreePath,
                                     const QStringList& repositories);
};
