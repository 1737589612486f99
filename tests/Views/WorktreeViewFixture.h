#pragma once

#include "ApplicationModel/Values/WorktreeValue.h"
#include "Models/WatchedFolder.h"
#include "Models/Worktree.h"

#include <QDateTime>

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class GitHubForge;
class GitWorktreeFixture;
class ViewFixture;

// Puts the shared application model into the states the worktree views are tested in: real
// worktrees of a real repository (linked, detached, agent, locked, dirty, mid-merge) found by the
// model's own refresh, and the states around them. `restore()` gives back the common fixture
// state the other view tests start from; the states every view shares (no worktrees, refreshing,
// sizing) are set through `ViewFixture`.
class WorktreeViewFixture final : public QObject {
    Q_OBJECT

public:
    explicit WorktreeViewFixture(ViewFixture& common, QObject* parent = nullptr);
    ~WorktreeViewFixture() override;

    // Builds the repository once, watches its folder and lets the model list its worktrees.
    Q_INVOKABLE bool loadRepositories();
    // Back to what loadRepositories() found, without asking git again.
    Q_INVOKABLE void reset();
    // The worktree identifier of a fixture worktree by name ("project" is the main one).
    Q_INVOKABLE QString idOf(const QString& name) const;
    Q_INVOKABLE void setSafety(const QString& id, const QString& safety);
    Q_INVOKABLE void setPullRequest(const QString& id, int number, const QString& state, const QString& url);
    Q_INVOKABLE void setHeadRemotelyPreserved(const QString& id, bool preserved);
    Q_INVOKABLE void setPinned(const QString& id, bool pinned);
    Q_INVOKABLE void setSize(const QString& id, qint64 bytes);
    // Puts `fragment` (text that looks like markup) into every name of the worktree that comes
    // from disk or git: repository, branch, upstream and default branch, remote, an ignored
    // sensitive file and rebuildable folder, and git's message of a failed inspection.
    Q_INVOKABLE void setOutsideNames(const QString& id, const QString& fragment);
    // Only the repository's name and the ignored entries, which the cleanup's preflight does not
    // compare with the worktree on disk.
    Q_INVOKABLE void setRepositoryAndIgnoredNames(const QString& id, const QString& fragment);
    Q_INVOKABLE void removeWorktree(const QString& id);
    Q_INVOKABLE void setNoWatchedFolders();
    // An empty text clears the error.
    Q_INVOKABLE void setRefreshError(const QString& error);
    Q_INVOKABLE void setSignedIn(bool signedIn);
    Q_INVOKABLE void restore();

    // For the cleanup review sheet.
    // The model's copy of a worktree, as the screen hands it to the sheet.
    Q_INVOKABLE WorktreeValue worktreeValue(const QString& id) const;
    // The model's clock an hour after now, so files written by the fixture no longer count as work
    // in progress; reset() puts it back. Each call sets a later second than the one before, so two
    // runs never name the same recovery branch.
    Q_INVOKABLE void setClockAfterFiles();
    // A worktree of its own for one cleanup run, with a tracked change, an untracked file, an
    // ignored .env, node_modules and notes; listed by the model until reset(). Its identifier.
    Q_INVOKABLE QString addScratchWorktree(const QString& name);
    // A scratch worktree whose branch is pushed to a remote of its own, also called `name`, a bare
    // copy of origin at an address longer than a line of the review sheet; reset() takes the remote
    // and the branch's setting away again. Its identifier.
    Q_INVOKABLE QString addScratchWorktreePushedFarAway(const QString& name);
    // A scratch worktree whose branch is pushed to the repository "octo/app" on GitHub, served by a
    // stand-in (the remote `name`, which gh's mark names as its repository), with the model's gh the
    // stand-in's, signed in and listing no pull requests; reset() takes the remote and the gh away
    // again. Its identifier.
    Q_INVOKABLE QString addScratchWorktreeOnGitHub(const QString& name);
    // From the stand-in gh's `fromCall`th `pr list` on (1-based), gh fails with `words`, as it does
    // without a network or when the host fails.
    Q_INVOKABLE void failGitHubLists(int fromCall, const QString& words);
    // Every later `pr list` answers again, with no pull request.
    Q_INVOKABLE void answerGitHubLists();
    // A worktree detached at a commit of its own that only a stale remote-tracking ref places on
    // origin (the branch there was deleted since) and no local branch holds; listed by the model
    // until reset(). Its identifier.
    Q_INVOKABLE QString addUnconfirmedCopyWorktree(const QString& name);
    // Facts the cleanup's preflight refuses on, set on the model's copy of a worktree.
    Q_INVOKABLE void setHiddenChanges(const QString& id, const QStringList& paths);
    Q_INVOKABLE void setMountPoints(const QString& id, const QStringList& points);
    // Files the inspection could not compare without the repository's own filter.
    Q_INVOKABLE void setUncompared(const QString& id, const QStringList& paths);
    // An ignored folder `folder` that holds a repository of its own.
    Q_INVOKABLE void setSubmodulesInitialized(const QString& id, bool initialized);
    // The address the model's copy of the worktree gives its remote `remote` (git still reaches the
    // remote by its name).
    Q_INVOKABLE void setRemoteAddress(const QString& id, const QString& remote, const QString& url);
    Q_INVOKABLE void setRepositoryInside(const QString& id, const QString& folder);
    // Holds every git command whose arguments name `subcommand` before it runs, until released
    // (or reset()).
    Q_INVOKABLE void holdGit(const QString& subcommand);
    Q_INVOKABLE void releaseGit();
    // Whether a held command is waiting.
    Q_INVOKABLE bool isHoldingGit() const { return m_waiting > 0; }

private:
    // The scratch worktree's folder, not yet listed by the model.
    QString makeScratchWorktree(const QString& name) const;

    ViewFixture& m_common;
    std::unique_ptr<GitWorktreeFixture> m_repositories;
    QList<WatchedFolder> m_folders;
    QList<Worktree> m_found;
    QDateTime m_clockBefore;
    QDateTime m_lastClockAfterFiles;
    // The remotes addScratchWorktreePushedFarAway() added, each named as its branch.
    QStringList m_farRemotes;
    // The stand-in GitHub of addScratchWorktreeOnGitHub(), while the model's gh is its gh.
    std::unique_ptr<GitHubForge> m_forge;
    std::shared_ptr<std::atomic<bool>> m_held;
    std::atomic<int> m_waiting = 0;
};
