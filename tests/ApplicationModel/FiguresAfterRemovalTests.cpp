#include "ApplicationModel/ModelTesting.h"

#include "ApplicationModel/Areas/WatchedFoldersModel.h"
#include "ApplicationModel/Areas/WorktreesModel.h"
#include "Models/ProjectUsage.h"
#include "Persistence/SettingsStore.h"
#include "Persistence/WatchedFolderStore.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Support/GitWorktreeFixture.h"

#include <QDir>
#include <QHash>

namespace {

using namespace std::chrono_literals;

// What a walk of `path` finds now, as the scanner counts (allocated blocks).
qint64 sizeOnDiskNow(const QString& path)
{
    const auto walked = DirectorySizeScanner::scan(path);
    return walked ? walked->totalBytes : -1;
}

// The figures a removal leaves on screen, over a real repository with a bare remote in the one
// watched folder.
class FiguresAfterRemoval : public ModelTest {
protected:
    void SetUp() override
    {
        // Not watching: every sizing the test sees comes from the removal itself.
        doubles.settings->setMonitoringEnabled(false);
        WatchedFolderStore store(JsonFileStoreOptions{doubles.dataDirectory(), doubles.clock});
        ASSERT_TRUE(store.add(fixture.sandbox.path()));
    }

    // A started model whose worktrees are listed and sized.
    AppModel& sizedModel()
    {
        AppModel& model = makeModel();
        EXPECT_TRUE(await(model.start()));
        EXPECT_TRUE(await(model.refreshWorktrees(true)));
        EXPECT_TRUE(awaitIdle(model));
        return model;
    }

    static bool awaitIdle(AppModel& model)
    {
        return QTest::qWaitFor(
            [&] {
                return !model.isRefreshingWorktrees() && !model.worktreesArea().hasSizingTask() && !model.sizingProgress()
                    && model.scanningFolderIDs().isEmpty();
            },
            30000);
    }

    static QHash<QString, qint64> sizesShown(const AppModel& model)
    {
        QHash<QString, qint64> sizes;
        for (const Worktree& worktree : model.worktrees())
            sizes.insert(worktree.id(), worktree.sizeBytes);
        return sizes;
    }

    // Every worktree, project and the watched folder shows what is on disk now; the folder was
    // sized at the clock's present moment.
    void expectFiguresOnDisk(const AppModel& model)
    {
        QHash<QString, qint64> projectTotals;
        for (const Worktree& worktree : model.worktrees()) {
            SCOPED_TRACE(worktree.path.toStdString());
            EXPECT_EQ(worktree.sizeBytes, sizeOnDiskNow(worktree.path));
            projectTotals[QDir::cleanPath(worktree.repositoryRoot)] += worktree.sizeBytes;
        }
        for (const ProjectUsage& project : model.projects())
            EXPECT_EQ(project.totalBytes(), projectTotals.value(project.id(), -1)) << project.name.toStdString();
        ASSERT_EQ(model.watchedFolders().size(), 1);
        const WatchedFolder& folder = model.watchedFolders().front();
        EXPECT_EQ(folder.lastKnownSizeBytes, sizeOnDiskNow(fixture.sandbox.path()));
        EXPECT_EQ(folder.lastScanAt, doubles.clock->now());
    }

    GitWorktreeFixture fixture;
};

TEST_F(FiguresAfterRemoval, ACleanupKeepsTheOtherSizesAndSizesAfreshWhatHeldTheWorktree)
{
    const QString feature = fixture.addWorktree(QStringLiteral("feature"));
    fixture.commit(feature);
    fixture.push(feature);
    const QString other = fixture.addWorktree(QStringLiteral("other"));
    fixture.writeIgnored(other, QStringLiteral("build/blob.bin"), 256 * 1024);
    // Files changed moments ago would stop the run as work in progress: the clock stands an hour
    // after the fixture's real file times.
    doubles.clock->set(QDateTime::currentDateTimeUtc().addSecs(3600));
    AppModel& model = sizedModel();
    const QHash<QString, qint64> before = sizesShown(model);
    for (auto size = before.cbegin(); size != before.cend(); ++size)
        ASSERT_GT(size.value(), 0) << size.key().toStdString();
    const Worktree* worktree = nullptr;
    for (const Worktree& row : model.worktrees()) {
        if (row.id() == QDir::cleanPath(feature))
            worktree = &row;
    }
    ASSERT_TRUE(worktree);
    const QString repository = worktree->repositoryRoot;

    // Sized longer ago than the scanner keeps its results fresh.
    doubles.clock->advance(45min);
    QFuture<std::optional<CleanupReceipt>> run = model.execute(model.makePlan(*worktree));
    ASSERT_TRUE(await(run, 60000));
    ASSERT_TRUE(run.result());
    ASSERT_TRUE(run.result()->removalSucceeded);

    // Right after the run only the removed worktree has left the figures.
    QHash<QString, qint64> expected = before;
    expected.remove(QDir::cleanPath(feature));
    const QHash<QString, qint64> after = sizesShown(model);
    ASSERT_EQ(QSet<QString>(after.keyBegin(), after.keyEnd()), QSet<QString>(expected.keyBegin(), expected.keyEnd()));
    for (auto size = after.cbegin(); size != after.cend(); ++size) {
        // The repository's main folder, whose Git storage the run changed, may be sized afresh already.
        if (size.key() != QDir::cleanPath(repository)) {
            EXPECT_EQ(size.value(), expected.value(size.key())) << size.key().toStdString();
        }
        EXPECT_GT(size.value(), 0) << size.key().toStdString();
    }

    ASSERT_TRUE(awaitIdle(model));
    expectFiguresOnDisk(model);
}

TEST_F(FiguresAfterRemoval, AMoveToTheTrashSizesAfreshTheWorktreeAndTheFolderThatHeldIt)
{
    const QString feature = fixture.addWorktree(QStringLiteral("feature"));
    fixture.writeIgnored(feature, QStringLiteral("web/app/node_modules/pkg/index.js"), 512 * 1024);
    AppModel& model = sizedModel();
    const qint64 before = sizesShown(model).value(QDir::cleanPath(feature));
    ASSERT_GT(before, 512 * 1024);
    ASSERT_TRUE(await(model.refreshDeveloperCandidates()));
    const QString built = QDir::cleanPath(feature + QStringLiteral("/web/app/node_modules"));
    QStringList chosen;
    for (const CleanupCandidate& candidate : model.developerCandidates()) {
        if (QDir::cleanPath(candidate.path) == built)
            chosen.append(candidate.id());
    }
    ASSERT_EQ(chosen.size(), 1);

    doubles.clock->advance(1min);
    ASSERT_TRUE(await(model.removeCandidates(chosen)));
    ASSERT_FALSE(QDir(built).exists());
    ASSERT_TRUE(awaitIdle(model));
    EXPECT_LT(sizesShown(model).value(QDir::cleanPath(feature)), before - 512 * 1024);
    expectFiguresOnDisk(model);
}

} // namespace
