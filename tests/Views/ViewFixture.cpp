/*
 * Gives the shared model the common state every view test starts from, and lets a test change
 * single parts afterwards: storage and its history, worktrees, sizing, an active cleanup,
 * unreadable files and time. reset() first lets pending pool work end through settle(). It then
 * writes the settings, storage and worktrees, and marks the log's length so events() returns only
 * what was logged since. All worktrees come from one helper that takes a root and a name.
 */
#include "ViewFixture.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/Areas/CleanupModel.h"
#include "ApplicationModel/Areas/StorageModel.h"
#include "ApplicationModel/Areas/WorktreesModel.h"
#include "ApplicationModel/Doubles/ModelDoubles.h"
#include "ApplicationModel/RelativeTimeTicker.h"
#include "Models/WorktreeSafety.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

// Every snapshot and history sample uses this volume size.
constexpr qint64 volumeBytes = 500'000'000'000;

// A main worktree sits at the root on branch main. Any other sits at root-name on branch name, so
// /src/app with feature gives /src/app-feature. The repository name is the root's last non-empty
// component.
Worktree worktree(const QString& root, const QString& name, WorktreeSafety safety, qint64 size, bool main, bool pinned)
{
    Worktree made;
    made.path = main ? root : root + QLatin1Char('-') + name;
    made.repositoryRoot = root;
    made.repositoryName = root.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    made.branch = main ? QStringLiteral("main") : name;
    made.isMain = main;
    made.isPinned = pinned;
    made.safety = safety;
    made.sizeBytes = size;
    return made;
}

} // namespace

ViewFixture::ViewFixture(ModelDoubles& doubles, AppModel& model, QObject* parent)
    : QObject(parent), m_doubles(doubles), m_model(model)
{
}

void ViewFixture::reset()
{
    settle();
    m_doubles.settings->setMonitoringEnabled(false);
    m_doubles.settings->setThresholdMode(ThresholdMode::absolute);
    m_doubles.settings->setWarningAbsoluteBytes(200'000'000'000);
    m_doubles.settings->setCriticalAbsoluteBytes(50'000'000'000);
    // 100 GB free of 500 GB lies between the 50 GB and 200 GB thresholds set above.
    m_model.storageArea().setStorage(m_doubles.snapshot(100'000'000'000, volumeBytes));
    m_model.storageArea().setStorageHistory({});
    m_model.storageArea().setLastStorageError(std::nullopt);
    m_model.worktreesArea().setWorktrees({
        worktree(QStringLiteral("/src/app"), {}, WorktreeSafety::mainWorktree, 3'000'000, true, false),
        worktree(QStringLiteral("/src/app"), QStringLiteral("feature"), WorktreeSafety::dirtyTrackedChanges, 2'000'000,
                 false, false),
    });
    m_model.worktreesArea().setSizingProgress(std::nullopt);
    m_model.worktreesArea().setIsRefreshingWorktrees(false);
    m_model.services().unreadableFiles->clear();
    // This count is the baseline events() slices from.
    m_eventsBefore = m_doubles.log->events().size();
}

void ViewFixture::noteUnreadableFile(const QString& path, const QString& problem, const QString& setAsidePath)
{
    m_model.services().unreadableFiles->noteUnreadable(path, problem);
    if (!setAsidePath.isEmpty())
        m_model.services().unreadableFiles->noteSetAside(path, setAsidePath);
}

void ViewFixture::settle()
{
    // A command a test started (a "Scan now", say) may still be on the pool, or its result on the
    // way to this thread; both are let through, so it cannot change the state set up next.
    auto& pool = const_cast<QThreadPool&>(m_model.services().servicePool);
    // Each round waits up to 10 s for the pool, then delivers the events posted to this thread.
    for (int round = 0; round < 50; ++round) {
        pool.waitForDone(10000);
        QCoreApplication::sendPostedEvents();
        // Breaking only from round 2 on makes three rounds the least, so work started while posted
        // events are delivered is waited for too.
        if (round >= 2 && pool.activeThreadCount() == 0)
            break;
    }
}

void ViewFixture::setStorage(double availableBytes, double totalBytes)
{
    // QML numbers arrive as doubles and are truncated to qint64.
    m_model.storageArea().setStorage(m_doubles.snapshot(qint64(availableBytes), qint64(totalBytes)));
}

void ViewFixture::setActiveCleanup(const QString& stage)
{
    // A stage text fromRaw does not know, an empty one included, clears the active cleanup.
    const auto known = fromRaw<CleanupStage>(stage);
    m_model.cleanupArea().setActiveCleanup(known ? std::optional(CleanupProgress{*known, std::nullopt}) : std::nullopt);
}

void ViewFixture::clearStorage()
{
    m_model.storageArea().setStorage(std::nullopt);
}

void ViewFixture::setStorageError(const QString& text)
{
    m_model.storageArea().setLastStorageError(text.isEmpty() ? std::nullopt : std::optional(text));
}

void ViewFixture::setHistory(const QVariantList& samples)
{
    const QDateTime now = m_doubles.clock->now();
    std::vector<StorageHistorySample> history;
    for (const auto& entry : samples) {
        const QVariantList pair = entry.toList();
        // Each pair is [minutes ago, bytes]. For example, [30, 120000000000] gives a sample dated
        // 30 minutes before the clock double's now, with that byte count and the 500 GB volume.
        history.push_back({now.addSecs(-pair.value(0).toLongLong() * 60), pair.value(1).toLongLong(), volumeBytes});
    }
    m_model.storageArea().setStorageHistory(history);
}

void ViewFixture::setWorktrees(const QVariantList& worktrees)
{
    QList<Worktree> list;
    for (const auto& entry : worktrees) {
        const QVariantMap map = entry.toMap();
        // An unknown safety becomes manualReview. Missing keys give an empty name, 0 bytes, and
        // false for main and pinned.
        list.append(worktree(map.value(QStringLiteral("root")).toString(), map.value(QStringLiteral("name")).toString(),
                             fromRaw<WorktreeSafety>(map.value(QStringLiteral("safety")).toString())
                                 .value_or(WorktreeSafety::manualReview),
                             map.value(QStringLiteral("size")).toLongLong(), map.value(QStringLiteral("main")).toBool(),
                             map.value(QStringLiteral("pinned")).toBool()));
    }
    m_model.worktreesArea().setWorktrees(list);
}

void ViewFixture::setSizing(int completed, int total)
{
    m_model.worktreesArea().setSizingProgress(SizingProgress{completed, total});
}

void ViewFixture::passMinutes(int minutes)
{
    m_doubles.clock->advance(std::chrono::minutes(minutes));
    // The ticker is ticked right after the clock moves, so relative times are shown for the new
    // time without waiting.
    m_model.relativeTimes().tick();
}

void ViewFixture::clearSizing()
{
    m_model.worktreesArea().setSizingProgress(std::nullopt);
}

void ViewFixture::setRefreshingWorktrees(bool refreshing)
{
    m_model.worktreesArea().setIsRefreshingWorktrees(refreshing);
}

QStringList ViewFixture::events() const
{
    // If the log now holds fewer events than the baseline, mid returns an empty list.
    return m_doubles.log->events().mid(m_eventsBefore);
}
