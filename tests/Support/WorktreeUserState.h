#pragma once

#include "Support/ByteNamedFiles.h"
#include "Support/CleanupRunFixture.h"

#include <QByteArray>
#include <QMap>

// Everything of the fixture's worktree a user would see: where HEAD is (branch and commit, from the
// status's header, which also names a branch with no commit yet), every index entry with its
// flags, every file's state (intent-to-add and hand-staged ones included), the stash, and every
// file's bytes. Two readings compare equal when the worktree is as it was.
inline QByteArray worktreeUserState(const CleanupRunFixture& f)
{
    QByteArray state = f.git(f.worktree, {"ls-files", "--stage", "-v", "-z"})
                       + f.git(f.worktree, {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all",
                                            "--ignored=matching"})
                       + f.git(f.worktree, {"stash", "list", "--format=%H %gs"});
    const QMap<QByteArray, QByteArray> files = ByteNamedFiles::beneath(f.worktree);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        state += it.key() + '=' + it.value() + '\n';
    return state;
}

// A stash, a hand-staged file (one version staged, another in the working tree), an intent-to-add
// entry and the fixture's work: a worktree whose index only an exact copy gives back.
inline void addHandStagedWork(CleanupRunFixture& f)
{
    f.write("src/app.txt", "stashed edit\n");
    f.git(f.worktree, {"stash", "push", "--quiet", "--message", "the user's stash"});
    f.writeWork();
    f.write("src/app.txt", "staged by hand\n");
    f.git(f.worktree, {"add", "src/app.txt"});
    f.write("src/app.txt", "app, changed\n");
    f.git(f.worktree, {"add", "--intent-to-add", "notes/idea.txt"});
}
