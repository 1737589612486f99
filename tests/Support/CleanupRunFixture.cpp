/*
 * Builds one preserve-and-clean setup over real git and runs it through a coordinator made of real
 * parts. The inspector, Recovery Vault, receipt store and run-record store all share one manual
 * clock, and the vault and stores keep their files in one private application folder. A test
 * writes the work, inspects and plans through reviewed() and plan(), then calls execute().
 * Progress reports are kept under a mutex because they arrive on the run's thread.
 */
#include "Support/CleanupRunFixture.h"

#include "Services/Git/Inspection/FileSystemActivityDetector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

CleanupRunFixture::CleanupRunFixture(qint64 vaultMaximumFileBytes)
    : clock(std::make_shared<ManualClock>(
          QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 3600, QTimeZone::utc())))
{
    remote = sandbox.makeBareRepository("remote.git");
    repository = sandbox.makeRepository("repo");
    // Set in the repository's own config, which its linked worktree shares, so commits need no
    // global identity.
    git(repository, {"config", "user.name", "Cleanup Test"});
    git(repository, {"config", "user.email", "cleanup@example.com"});
    sandbox.commitFile(repository, ".gitignore", ".env\nnode_modules/\n", "ignore rules");
    sandbox.commitFile(repository, "src/app.txt", "app\n", "app");
    git(repository, {"remote", "add", "origin", remote});
    git(repository, {"push", "--quiet", "--set-upstream", "origin", "main"});
    // Records origin/HEAD as main, so the remote's default branch is known without asking the
    // remote.
    git(repository, {"remote", "set-head", "origin", "main"});
    worktree = sandbox.filePath("worktrees/feature");
    // With no start point given, git starts the new branch at the repository's HEAD.
    git(repository, {"worktree", "add", "--quiet", "-b", "feature", worktree});

    // The inspector and the coordinator both run git through this runner, so every command lands
    // in the one recording runner.
    const GitCommandRunner gitRunner =
        GitCommandRunner(runner, GitSandbox::gitPath()).withRemoteConnectionLimit(remoteConnectionLimit);
    inspector = std::make_shared<GitWorktreeInspector>(gitRunner, std::make_shared<DirectorySizeScanner>(2, 600s, clock),
                                                       std::make_shared<FileSystemActivityDetector>(clock));
    const JsonFileStoreOptions storeOptions{applicationFolder.path(), clock};
    vault = std::make_shared<RecoveryVaultService>(vaultMaximumFileBytes, storeOptions);
    receipts = std::make_shared<CleanupReceiptStore>(storeOptions);
    runRecords = std::make_shared<CleanupRunRecordStore>(storeOptions);
    // The recording GitHub service gives back this pull request when the coordinator opens one.
    github->setPullRequestResult(PullRequestInfo{.number = 12, .url = "https://github.com/org/repo/pull/12"});
    coordinator = std::make_shared<CleanupCoordinator>(gitRunner, github, vault, receipts, inspector,
                                                       activeRepositories, clock, runRecords);

    // Only held in memory here; writeWork puts it on disk, so a test can change or drop an entry
    // first.
    work = {{"src/app.txt", "app, changed\n"},
            {"notes/idea.txt", "an untracked idea\n"},
            {"draft with space.md", "draft\n"},
            {".env", "TOKEN=secret\n"}};
}

void CleanupRunFixture::useGitHubService(std::shared_ptr<GitHubServicing> service)
{
    const GitCommandRunner gitRunner =
        GitCommandRunner(runner, GitSandbox::gitPath()).withRemoteConnectionLimit(remoteConnectionLimit);
    // Everything except the GitHub service is the fixture's own, so later runs still record into
    // the same runner, vault and stores. After this, the github member is no longer what the
    // coordinator asks.
    coordinator = std::make_shared<CleanupCoordinator>(gitRunner, std::move(service), vault, receipts, inspector,
                                                       activeRepositories, clock, runRecords);
}

void CleanupRunFixture::writeWork()
{
    for (auto it = work.cbegin(); it != work.cend(); ++it)
        write(it.key(), it.value());
}

Worktree CleanupRunFixture::reviewed() const
{
    // The worktree is found by exact path among those git lists. A failed listing or a missing
    // path fails the test and returns an empty Worktree.
    const auto entries = inspector->listWorktrees(repository);
    if (entries) {
        for (const GitWorktreeEntry& entry : *entries)
            if (entry.path == worktree)
                return inspector->inspect(entry, repository, {});
    }
    ADD_FAILURE() << "git does not list " << worktree.toStdString();
    return {};
}

PlanDefaults CleanupRunFixture::defaultsForTests()
{
    PlanDefaults defaults;
    // A fixed moment, so plan choices that depend on time come out the same whenever a test runs.
    defaults.now = QDateTime(QDate(2026, 12, 14), QTime(12, 0), QTimeZone::utc());
    return defaults;
}

CleanupPlan CleanupRunFixture::plan(const PlanDefaults& defaults) const
{
    // Inspects the worktree again on each call, so the plan sees every change made since the last
    // call.
    return CleanupPlan::makeDefault(reviewed(), defaults);
}

CleanupReceipt CleanupRunFixture::execute(const CleanupPlan& plan)
{
    {
        // Emptied first, so progress() after a run holds only that run's reports.
        std::lock_guard lock(m_mutex);
        m_progress.clear();
    }
    // onProgress is called before the lock is taken, so it may call progress() or stages() without
    // deadlocking on the non-recursive mutex.
    return coordinator->execute(plan, [this](const CleanupProgress& progress) {
        if (onProgress)
            onProgress(progress);
        std::lock_guard lock(m_mutex);
        m_progress.append(progress);
    });
}

QString CleanupRunFixture::pushBranchWithACommit()
{
    write("pushed.txt", "pushed\n");
    git(worktree, {"add", "pushed.txt"});
    git(worktree, {"commit", "--quiet", "-m", "pushed"});
    git(worktree, {"push", "--quiet", "--set-upstream", "origin", "feature"});
    return head(worktree);
}

QList<CleanupProgress> CleanupRunFixture::progress() const
{
    std::lock_guard lock(m_mutex);
    return m_progress;
}

QList<CleanupStage> CleanupRunFixture::stages() const
{
    QList<CleanupStage> stages;
    // Only neighbouring repeats merge: reports in stages A, A, B, A give A, B, A.
    for (const CleanupProgress& progress : progress()) {
        // A stage told again with new words (the preflight naming the remote it asks) is one stage.
        if (stages.isEmpty() || stages.last() != progress.stage)
            stages.append(progress.stage);
    }
    return stages;
}

::testing::AssertionResult CleanupRunFixture::workIsInWorktree() const
{
    for (auto it = work.cbegin(); it != work.cend(); ++it) {
        QFile file(worktree + QLatin1Char('/') + it.key());
        if (!file.open(QIODevice::ReadOnly))
            return ::testing::AssertionFailure() << it.key().toStdString() << " is missing from the worktree";
        if (!file.readAll().startsWith(it.value()))
            return ::testing::AssertionFailure() << it.key().toStdString() << " lost its content";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult CleanupRunFixture::workIsInCommit(const QString& revision) const
{
    for (auto it = work.cbegin(); it != work.cend(); ++it) {
        // The repository's rules ignore it, so no commit holds it.
        if (it.key() == ".env")
            continue;
        // git show revision:path prints the blob as stored, and the match must be exact.
        const QByteArray stored = sandbox.git(repository, {"show", revision + ":" + it.key()});
        if (stored != it.value())
            return ::testing::AssertionFailure() << it.key().toStdString() << " is not in " << revision.toStdString();
    }
    return ::testing::AssertionSuccess();
}

QByteArray CleanupRunFixture::git(const QString& directory, const QStringList& arguments, int expectedExit) const
{
    return sandbox.git(directory, arguments, expectedExit);
}

QString CleanupRunFixture::head(const QString& directory) const
{
    return QString::fromUtf8(git(directory, {"rev-parse", "HEAD"})).trimmed();
}

QString CleanupRunFixture::currentBranch() const
{
    // git prints HEAD here when the worktree is detached.
    return QString::fromUtf8(git(worktree, {"rev-parse", "--abbrev-ref", "HEAD"})).trimmed();
}

std::optional<QString> CleanupRunFixture::remoteBranch(const QString& branch) const
{
    // for-each-ref prints nothing for a missing ref, so an empty answer means the remote lacks the
    // branch.
    const QString sha = QString::fromUtf8(
        git(remote, {"for-each-ref", "--format=%(objectname)", "refs/heads/" + branch})).trimmed();
    if (sha.isEmpty())
        return std::nullopt;
    return sha;
}

void CleanupRunFixture::write(const QString& relative, const QByteArray& contents) const
{
    sandbox.writeFile(worktree, relative, contents);
}
