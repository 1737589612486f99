#pragma once

#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/Run/CleanupGitSteps.h"
#include "Support/GitSandbox.h"
#include "Support/RecordingProcessRunner.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// A repository whose preservation can run for real: a bare remote "remote.git" (a plain folder
// path, no network), the main repository "repo" with "main" pushed to it as "origin", and a linked
// worktree "worktrees/feature" on branch "feature". The repository has an identity of its own, so
// commits made through the system's git runner work without any user configuration.
class PreservationFixture {
public:
    PreservationFixture();

    GitSandbox sandbox;
    QString remote;
    QString repository;
    QString worktree;
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();

    // A plan of the linked worktree, branch "feature", remote "origin" and a fixed recovery branch.
    CleanupPlan plan() const;
    // The steps over the recording runner, a push given `pushLimit`; the listing runs `git worktree
    // list` for real.
    CleanupGitSteps steps(Seconds pushLimit = CleanupGitSteps::standardPushLimit) const;

    // Runs git in the worktree (test-side, not recorded).
    QByteArray git(const QStringList& arguments, int expectedExit = 0) const;
    QString head(const QString& directory) const;
    QString currentBranch() const;
    // The commit of the remote's branch, read in the bare repository itself; absent when missing.
    std::optional<QString> remoteBranch(const QString& branch) const;
    // The paths staged in the worktree's index relative to HEAD, sorted.
    QStringList stagedPaths() const;
    void write(const QString& relative, const QByteArray& contents) const;
    // Installs an executable hook script in the given git folder's hooks (a bare remote or the
    // repository's shared ".git").
    void installHook(const QString& gitFolder, const QString& name, const QByteArray& script) const;
    // Commits a file in the worktree (test-side).
    void commitInWorktree(const QString& relative, const QByteArray& contents) const;
};
