// Runs one preserve-and-clean of a worktree the way the application does, in a process of its own,
// so that a test can kill the run at a chosen moment and look at what it left behind.
//
//   tallowmere_cleanup_run <git> <repository> <worktree> <application folder>
//   tallowmere_cleanup_run --recover <git> <application folder>
//
// Plans the worktree as a review would (default settings, no pull request), runs the plan, writes
// each stage reached to standard error as it is reported and the receipt as JSON to standard
// output. The inspector's clock stands an hour ahead, so files the test just wrote do not make the
// worktree look in use. With "--recover" it does what a start of the application does with the
// records of runs cut short, and writes the receipts made as a JSON array to standard output.
#include "Services/Cleanup/CleanupReceiptStore.h"
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/Inspection/FileSystemActivityDetector.h"
#include "Services/Git/Inspection/GitWorktreeInspector.h"
#include "Services/GitHub/UnavailableGitHubService.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Services/RecoveryVault/RecoveryVaultService.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

using namespace std::chrono_literals;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 4 && arguments[1] == "--recover") {
        const JsonFileStoreOptions storeOptions{arguments[3], nullptr};
        const GitCommandRunner git(std::make_shared<SystemProcessRunner>(), arguments[2]);
        const auto clock = SystemClock::shared();
        const auto inspector = std::make_shared<GitWorktreeInspector>(
            git, std::make_shared<DirectorySizeScanner>(1, 60s, clock), std::make_shared<FileSystemActivityDetector>(clock));
        const CleanupCoordinator coordinator(git, std::make_shared<UnavailableGitHubService>(),
                                             std::make_shared<RecoveryVaultService>(PlanDefaults().maxVaultFileBytes, storeOptions),
                                             std::make_shared<CleanupReceiptStore>(storeOptions), inspector,
                                             ActiveRepositories::shared(), nullptr,
                                             std::make_shared<CleanupRunRecordStore>(storeOptions));
        QJsonArray receipts;
        for (const CleanupReceipt& receipt : coordinator.recoverInterruptedRuns())
            receipts.append(toJson(receipt));
        std::fputs(QJsonDocument(receipts).toJson(QJsonDocument::Compact).constData(), stdout);
        return 0;
    }
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: tallowmere_cleanup_run <git> <repository> <worktree> <application folder>\n"
                             "       tallowmere_cleanup_run --recover <git> <application folder>\n");
        return 2;
    }
    const QString& repository = arguments[2];
    const QString& worktreePath = arguments[3];

    const GitCommandRunner git(std::make_shared<SystemProcessRunner>(), arguments[1]);
    const auto clock = std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc().addSecs(3600));
    const auto inspector = std::make_shared<GitWorktreeInspector>(
        git, std::make_shared<DirectorySizeScanner>(1, 60s, clock), std::make_shared<FileSystemActivityDetector>(clock));

    const auto entries = inspector->listWorktrees(repository);
    if (!entries)
        return 3;
    std::optional<Worktree> worktree;
    for (const GitWorktreeEntry& entry : *entries)
        if (entry.path == worktreePath)
            worktree = inspector->inspect(entry, repository, {});
    if (!worktree)
        return 3;

    PlanDefaults defaults;
    defaults.createDraftPullRequests = false;
    defaults.now = QDateTime::currentDateTimeUtc();
    const CleanupPlan plan = CleanupPlan::makeDefault(*worktree, defaults);

    const JsonFileStoreOptions storeOptions{arguments[4], nullptr};
    const CleanupCoordinator coordinator(git, std::make_shared<UnavailableGitHubService>(),
                                         std::make_shared<RecoveryVaultService>(defaults.maxVaultFileBytes, storeOptions),
                                         std::make_shared<CleanupReceiptStore>(storeOptions), inspector,
                                         ActiveRepositories::shared(), nullptr, std::make_shared<CleanupRunRecordStore>(storeOptions));
    const CleanupReceipt receipt = coordinator.execute(plan, [](const CleanupProgress& progress) {
        const QString line = toRaw(progress.stage) + QLatin1Char(' ') + progress.detail.value_or(QString()) + QLatin1Char('\n');
        std::fputs(line.toUtf8().constData(), stderr);
        std::fflush(stderr);
    });
    std::fputs(QJsonDocument(toJson(receipt)).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
