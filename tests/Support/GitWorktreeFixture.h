#pragma once

#include "Models/GitOperationInProgress.h"
#include "Models/GitWorktreeEntry.h"
#include "Support/GitSandbox.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A repository with linked worktrees in every state that inspection and cleanup tell apart, made
// with the real git in a temporary folder.
//
// The repository "project" is a clone of the bare repository "remote.git" (a file path, so no
// network is used): main tracks origin/main and origin/HEAD names main. Its committed
// ".gitignore" ignores ".env", "node_modules/", "notes/", "data/", "build/" and "*.log", so
// tests only write the ignored files they need. Linked worktrees live in "worktrees/<name>" on a
// new branch <name> made from main; agent worktrees live in the repository's ".claude/worktrees".
//
// Every helper makes one more state on top of what exists, so a test (or a later fixture) asks
// only for what it needs: add a worktree, then push it, lock it, start a merge in it, ...
class GitWorktreeFixture {
public:
    GitWorktreeFixture();

    // A copy, in a sandbox of its own, of the fixture another one left in `folder` with `keep`:
    // for states that take long to make, made once (see SharedFixtureFolder).
    struct CopyOf {
        QString folder;
    };
    explicit GitWorktreeFixture(const CopyOf& made);
    // Leaves a copy of everything this fixture made in the empty folder `folder`.
    void keep(const QString& folder) const;

    GitSandbox sandbox;
    // The bare repository that serves as origin.
    QString remote;
    // The main worktree.
    QString repository;

    // The folder a worktree of this name gets (whether or not it exists).
    QString worktreePath(const QString& name) const;

    // A linked worktree on a new branch `name` made from `base`.
    QString addWorktree(const QString& name, const QString& base = QStringLiteral("main")) const;
    // A linked worktree with a detached HEAD at `commit`.
    QString addDetachedWorktree(const QString& name, const QString& commit = QStringLiteral("main")) const;
    // A linked worktree beneath the repository's ".claude/worktrees", as the coding agent makes them.
    QString addAgentWorktree(const QString& name) const;
    // A linked worktree whose branch is on origin with upstream set, then `ahead` commits more
    // locally and `behind` commits fewer (the remote-tracking branch keeps them).
    QString addTrackingWorktree(const QString& name, int ahead = 0, int behind = 0) const;
    // A tracking worktree one commit ahead whose branch was then deleted on origin and pruned here:
    // its upstream is gone.
    QString addGoneWorktree(const QString& name) const;
    // A second remote "fork" (a new bare repository) whose only branch, "master", is main, fetched;
    // then a linked worktree `name` whose branch is pushed to the fork as its upstream and is one
    // commit ahead of it.
    QString addWorktreeTrackingFork(const QString& name) const;
    // A linked worktree that git locks, with `reason` when given.
    QString addLockedWorktree(const QString& name, const std::optional<QString>& reason = std::nullopt) const;
    // A linked worktree whose folder was deleted behind git's back: git lists it as prunable.
    QString addPrunableWorktree(const QString& name) const;

    // Folders that are no longer the worktree git lists at their path; git refuses to remove each.
    // The pushed worktree `name`, deleted by hand, and a worktree of `otherRepository` made at its
    // path, detached on a commit of its own.
    QString reuseForAnotherRepository(const QString& name, const QString& otherRepository) const;
    // The pushed worktree `name`, deleted by hand, and the worktree `moved`, detached on a commit
    // of its own, moved to its path.
    QString replaceWithMovedWorktree(const QString& name, const QString& moved) const;
    // An agent worktree holding a changed and a new file, whose .git file was lost: git lists it
    // as prunable, and git run in it answers for the main worktree that encloses it.
    QString addAgentWorktreeWithoutGitFile(const QString& name) const;

    // `count` commits of new files in `worktree`.
    void commit(const QString& worktree, int count = 1) const;
    // Pushes the worktree's branch to origin and sets it as the upstream.
    void push(const QString& worktree) const;
    // Leaves `operation` unfinished in `worktree` (merge, rebase, cherry-pick and revert stop on
    // a conflict in "conflict.txt"; bisect is started).
    void startOperation(const QString& worktree, GitOperationInProgress operation) const;
    // Adds and commits a submodule at `relative` in `worktree`; returns the submodule's folder.
    QString addSubmodule(const QString& worktree, const QString& relative = QStringLiteral("lib")) const;
    // Moves the submodule's HEAD away from the commit its parent records.
    void moveSubmodule(const QString& submodule) const;
    // Writes an ignored file (see the ignore rules above) of `bytes` bytes.
    QString writeIgnored(const QString& worktree, const QString& relative, qsizetype bytes = 16) const;

    // The entry git lists for the worktree at `path` (by standardized path), or a failure.
    GitWorktreeEntry entry(const QString& path) const;
    QList<GitWorktreeEntry> entries() const;
};
