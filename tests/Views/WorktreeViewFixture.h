#pragma once

#include "Models/WatchedFolder.h"
#include "Models/Worktree.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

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
    Q_INVOKABLE void removeWorktree(const QString& id);
    Q_INVOKABLE void setNoWatchedFolders();
    // An empty text clears the error.
    Q_INVOKABLE void setRefreshError(const QString& error);
    Q_INVOKABLE void setSignedIn(bool signedIn);
    Q_INVOKABLE void restore();

private:
    ViewFixture& m_common;
    std::unique_ptr<GitWorktreeFixture> m_repositories;
    QList<WatchedFolder> m_folders;
    QList<Worktree> m_found;
};
