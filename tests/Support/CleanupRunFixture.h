#pragma once

#include "Services/Cleanup/CleanupReceiptStore.h"
#include "Services/Cleanup/PlanDefaults.h"
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/Inspection/GitWorktreeInspector.h"
#include "Services/RecoveryVault/RecoveryVaultService.h"
#include "Support/GitSandbox.h"
#include "Support/RecordingGitHubService.h"
#include "Support/RecordingProcessRunner.h"
#include "Support/TemporaryFolder.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// A whole preserve-and-clean over real git, with nothing on the network: a bare remote
// "remote.git" serving as origin (its HEAD names main), the repository "repo" (an identity of its
// own, ".env" and "node_modules/" ignored, main pushed and tracked), and the linked worktree
// "worktrees/feature" on a new branch "feature". The coordinator uses a real inspector, Recovery
// Vault and receipt store (in a private application folder) and a GitHub service that talks to
// nothing. Every git command passes through a recording runner, so a test can act at a chosen
// command or answer it itself.
//
// The inspector's clock stands an hour ahead, so the files a test just wrote do not make the
// worktree look in use. A remote's host that does not answer is given up on after
// `remoteConnectionLimit`, so that a test of one takes seconds.
class CleanupRunFixture {
public:
    static constexpr Seconds remoteConnectionLimit{3};

    explicit CleanupRunFixture(qint64 vaultMaximumFileBytes = 8 * 1024 * 1024);

    GitSandbox sandbox;
    QString remote;
    QString repository;
    QString worktree;
    TemporaryFolder applicationFolder;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    std::shared_ptr<GitWorktreeInspector> inspector;
    std::shared_ptr<RecordingGitHubService> github = std::make_shared<RecordingGitHubService>();
    std::shared_ptr<RecoveryVaultService> vault;
    std::shared_ptr<CleanupReceiptStore> receipts;
    std::shared_ptr<CleanupRunRecordStore> runRecords;
    std::shared_ptr<ActiveRepositories> activeRepositories = ActiveRepositories::makeSeparate();
    std::shared_ptr<CleanupCoordinator> coordinator;

    // Makes the coordinator talk to GitHub through `service` (a GitHubCLIService over a stand-in gh).
    void useGitHubService(std::shared_ptr<GitHubServicing> service);

    // The work a cleanup must not lose, by path relative to the worktree: a changed tracked file,
    // an untracked file in a nested folder, one whose name has a space, and an ignored ".env".
    QMap<QString, QByteArray> work;
    void writeWork();

    // The worktree as a review sees it now (inspected in full) and its default plan: pull requests
    // on, small sensitive files archived.
    Worktree reviewed() const;
    CleanupPlan plan(const PlanDefaults& defaults = defaultsForTests()) const;
    static PlanDefaults defaultsForTests();

    // Runs the plan, recording every progress report.
    CleanupReceipt execute(const CleanupPlan& plan);
    QList<CleanupProgress> progress() const;
    // The stages of `progress`, a stage reported again at once counted once.
    QList<CleanupStage> stages() const;
    // Called on the run's thread with each report, before it is recorded.
    std::function<void(const CleanupProgress&)> onProgress;

    // The worktree's branch with a commit of its own, pushed to origin with its upstream set: a review
    // asks the remote whether it still holds that commit. Returns the commit.
    QString pushBranchWithACommit();

    // Whether every file of `work` is in the worktree with (at least, at its start) its content.
    ::testing::AssertionResult workIsInWorktree() const;
    // Whether every tracked or untracked file of `work` is in the commit `revision` of the
    // repository, with its content.
    ::testing::AssertionResult workIsInCommit(const QString& revision) const;

    QByteArray git(const QString& directory, const QStringList& arguments, int expectedExit = 0) const;
    QString head(const QString& directory) const;
    QString currentBranch() const;
    // The commit of the remote's branch, read in the bare repository; absent when it has none.
    std::optional<QString> remoteBranch(const QString& branch) const;
    void write(const QString& relative, const QByteArray& contents) const;

private:
    mutable std::mutex m_mutex;
    QList<CleanupProgress> m_progress;
};
