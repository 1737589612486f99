#include "ApplicationModel/Areas/WorktreesModel.h"

#include "ApplicationModel/Areas/IgnoredFolderSizes.h"
#include "ApplicationModel/Areas/UncheckedPullRequests.h"
#include "ApplicationModel/ChangeTest.h"
#include "ApplicationModel/PoolTask.h"
#include "Models/ProjectUsage.h"
#include "Services/Git/Discovery/WorktreeCatalog.h"
#include "Services/Git/Inspection/WorktreeSafetyClassifier.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Shared/Logging/Log.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

// A refresh without sizing finds a size only where the scanner holds a fresh one (sized within its
// cache lifetime, and unchanged since); a worktree sized before keeps the size it showed, still
// an estimate, rather than reading 0 until the next sizing. So do its ignored folders.
QList<Worktree> keepingKnownSizes(QList<Worktree> found, const QList<Worktree>& shown)
{
    QHash<QString, const Worktree*> known;
    for (const Worktree& row : shown)
        known.insert(row.id(), &row);
    for (Worktree& row : found) {
        const Worktree* before = known.value(row.id());
        if (!before)
            continue;
        if (row.sizeBytes == 0 && row.sizeIsEstimated)
            row.sizeBytes = before->sizeBytes;
        IgnoredFolderSizes::keepMeasured(row, *before);
    }
    return found;
}

// The pull requests a check found, put into the list as it is now: what changed while the check
// ran (a pin, a size, a worktree listed or removed) stays as it is, and so does a worktree gh
// could not be asked about.
QList<Worktree> withPullRequests(QList<Worktree> rows, const WorktreeCatalog::PullRequestCheck& check)
{
    QSet<QString> unanswered;
    for (const WorktreeCatalog::UnansweredLookup& lookup : check.unanswered)
        unanswered.insert(lookup.worktreeID);
    QHash<QString, std::optional<PullRequestInfo>> found;
    for (const Worktree& row : check.worktrees) {
        if (!unanswered.contains(row.id()))
            found.insert(row.id(), row.pullRequest);
    }
    for (Worktree& row : rows) {
        const auto known = found.constFind(row.id());
        if (known == found.constEnd() || *known == row.pullRequest)
            continue;
        row.pullRequest = *known;
        row.safety = WorktreeSafetyClassifier::classify(row);
    }
    return rows;
}

} // namespace

WorktreesModel::WorktreesModel(ModelServices& services, FolderSource folders, GitStatusSource gitStatus, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_folders(std::move(folders))
    , m_gitStatus(std::move(gitStatus))
    , m_list(new WorktreeListModel(this)), m_projects(new ProjectListModel(this))
{
    connect(m_list, &RowListModel::rowsChanged, this, [this] {
        m_projects->setRows(ProjectUsage::rollUp(m_list->rows()));
        emit worktreesChanged();
    });
}

WorktreesModel::~WorktreesModel()
{
    cancelSizing();
}

void WorktreesModel::setWorktrees(const QList<Worktree>& value)
{
    m_list->setRows(value);
}

void WorktreesModel::setIsRefreshingWorktrees(bool value)
{
    assignIfChanged(m_isRefreshingWorktrees, value, this, &WorktreesModel::isRefreshingWorktreesChanged);
}

void WorktreesModel::setLastWorktreeRefresh(const std::optional<QDateTime>& value)
{
    assignIfChanged(m_lastWorktreeRefresh, value, this, &WorktreesModel::lastWorktreeRefreshChanged);
}

void WorktreesModel::setWorktreeRefreshError(const std::optional<QString>& value)
{
    assignIfChanged(m_worktreeRefreshError, value, this, &WorktreesModel::worktreeRefreshErrorChanged);
}

void WorktreesModel::setSizingProgress(const std::optional<SizingProgress>& value)
{
    assignIfChanged(m_sizingProgress, value, this, &WorktreesModel::sizingProgressChanged);
}

QFuture<void> WorktreesModel::refreshWorktrees(bool includeSizes)
{
    const std::shared_ptr<WorktreeCatalog> catalog = m_services.catalog;
    if (!catalog) {
        setWorktreeRefreshError(m_gitStatus().value_or(QStringLiteral("Git was not found on this computer.")));
        return QtFuture::makeReadyFuture();
    }
    if (m_isRefreshingWorktrees) {
        // What the running listing found may be stale already (a cleanup that ended meanwhile):
        // one more listing follows it, and this request ends with that one.
        if (!m_relistRequested) {
            m_relistRequested = std::make_shared<QPromise<void>>();
            m_relistRequested->start();
        }
        return m_relistRequested->future();
    }
    setIsRefreshingWorktrees(true);
    cancelSizing();

    QStringList roots;
    for (const WatchedFolder& folder : m_folders()) {
        if (folder.isEnabled)
            roots.append(folder.path);
    }
    if (roots.isEmpty()) {
        setWorktrees({});
        setWorktreeRefreshError(std::nullopt);
        setIsRefreshingWorktrees(false);
        return QtFuture::makeReadyFuture();
    }
    return PoolTask::run(m_services.servicePool, this,
                         [catalog, store = m_services.folderStore, roots] {
                             WorktreeCatalog::RefreshOptions options;
                             options.includeSizes = false;
                             options.pinnedPaths = store->pinnedWorktreePaths();
                             options.maxDepth = 4;
                             return catalog->refresh(roots, options);
                         })
        .then(this, [this, includeSizes](const QList<Worktree>& found) {
            setWorktrees(keepingKnownSizes(found, worktrees()));
            setLastWorktreeRefresh(m_services.clock->now());
            setWorktreeRefreshError(std::nullopt);
            qCInfo(Log::git).noquote() << QStringLiteral("Discovered %1 worktree(s) across %2 project(s)")
                                              .arg(found.size())
                                              .arg(ProjectUsage::rollUp(found).size());
            setIsRefreshingWorktrees(false);
            if (const std::shared_ptr<QPromise<void>> relist = std::exchange(m_relistRequested, nullptr)) {
                // The sizing asked for waits for the listing that follows, which would cancel it.
                return refreshWorktrees(false).then(this, [this, relist, includeSizes] {
                    if (includeSizes)
                        startSizing(false);
                    relist->finish();
                });
            }
            if (includeSizes)
                startSizing(false);
            return QtFuture::makeReadyFuture();
        })
        .unwrap();
}

QFuture<void> WorktreesModel::refreshAfterRemoval(const QStringList& touchedPaths)
{
    // The refresh cancels a sizing pass under way; its rest is sized then, from the cache where
    // it can be.
    const bool wasSizing = hasSizingTask();
    return refreshWorktrees(false).then(this, [this, touchedPaths, wasSizing] {
        if (wasSizing)
            startSizing(false);
        else
            sizeHolding(touchedPaths);
    });
}

void WorktreesModel::sizeHolding(const QStringList& touchedPaths)
{
    // A pass under way would lose what it has not reached yet: it starts again over the whole
    // list, from the cache where it can.
    if (m_sizingTask) {
        startSizing(false);
        return;
    }
    QStringList paths;
    for (const Worktree& worktree : worktrees()) {
        if (std::any_of(touchedPaths.cbegin(), touchedPaths.cend(),
                        [&](const QString& touched) { return StandardizedPath::isSameOrDescendant(touched, worktree.path); }))
            paths.append(worktree.path);
    }
    if (!paths.isEmpty())
        size(paths, true);
}

void WorktreesModel::startSizing(bool force)
{
    QStringList paths;
    for (const Worktree& worktree : worktrees())
        paths.append(worktree.path);
    size(paths, force);
}

void WorktreesModel::size(const QStringList& paths, bool force)
{
    if (m_sizingTask)
        m_sizingTask->cancel();
    if (paths.isEmpty()) {
        setSizingProgress(std::nullopt);
        return;
    }
    const int total = static_cast<int>(paths.size());
    setSizingProgress(SizingProgress{0, total});
    const quint64 generation = ++m_sizingGeneration;
    // The ignored folders whose size the listing left unmeasured, worktree by worktree.
    QHash<QString, QStringList> unmeasured;
    for (const Worktree& worktree : worktrees())
        unmeasured.insert(worktree.id(), IgnoredFolderSizes::unmeasured(worktree));
    QPointer<WorktreesModel> self(this);
    m_sizingTask = std::make_unique<LoopTask>([self, generation, paths, total, force, unmeasured,
                                               scanner = m_services.scanner](std::stop_token stop) {
        for (int i = 0; i < total; ++i) {
            if (stop.stop_requested())
                break;
            const Result<DirectoryScanResult> sized = scanner->size(paths[i], !force, stop);
            // A size cut short by the cancellation says nothing about the folder: the size the
            // row holds stays rather than reading 0.
            std::optional<qint64> bytes;
            QHash<QString, qint64> folderSizes;
            if (sized) {
                bytes = sized->totalBytes;
                folderSizes = IgnoredFolderSizes::measure(*scanner, paths[i], *sized,
                                                          unmeasured.value(StandardizedPath::of(paths[i])), !force, stop);
            } else if (!sized.error().isCancellation() && !stop.stop_requested()) {
                bytes = 0;
            }
            QMetaObject::invokeMethod(
                self, [self, generation, path = paths[i], bytes, folderSizes, i, total] {
                    if (self)
                        self->applySize(generation, path, bytes, folderSizes, i + 1, total);
                },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            self, [self, generation, total] {
                if (self)
                    self->finishSizing(generation, total);
            },
            Qt::QueuedConnection);
    });
}

void WorktreesModel::applySize(quint64 generation, const QString& path, std::optional<qint64> sizeBytes,
                               const QHash<QString, qint64>& folderSizes, int completed, int total)
{
    if (generation != m_sizingGeneration)
        return;
    if (sizeBytes) {
        const QString id = StandardizedPath::of(path);
        QList<Worktree> rows = worktrees();
        for (Worktree& row : rows) {
            if (row.id() == id) {
                row.sizeBytes = *sizeBytes;
                IgnoredFolderSizes::apply(row, folderSizes);
                setWorktrees(rows);
                break;
            }
        }
    }
    setSizingProgress(SizingProgress{completed, total});
}

void WorktreesModel::finishSizing(quint64 generation, int total)
{
    qCInfo(Log::scanner).noquote() << QStringLiteral("Sized %1 worktree(s)").arg(total);
    if (generation != m_sizingGeneration)
        return;
    m_sizingTask.reset();
    setSizingProgress(std::nullopt);
}

void WorktreesModel::cancelSizing()
{
    if (m_sizingTask)
        m_sizingTask->cancel();
    // The run's own end still logs; it no longer owns the progress.
    ++m_sizingGeneration;
    m_sizingTask.reset();
    setSizingProgress(std::nullopt);
}

QFuture<void> WorktreesModel::refreshRemoteState()
{
    const std::shared_ptr<WorktreeCatalog> catalog = m_services.catalog;
    const std::shared_ptr<GitHubServicing> github = m_services.githubService;
    if (!catalog || !github)
        return QtFuture::makeReadyFuture();
    assignIfChanged(m_isCheckingPullRequests, true, this, &WorktreesModel::isCheckingPullRequestsChanged);
    return PoolTask::run(m_services.servicePool, this,
                         [catalog, github, current = worktrees()] { return catalog->checkPullRequests(current, *github); })
        .then(this, [this](const WorktreeCatalog::PullRequestCheck& check) {
            assignIfChanged(m_isCheckingPullRequests, false, this, &WorktreesModel::isCheckingPullRequestsChanged);
            setWorktrees(withPullRequests(worktrees(), check));
            QList<Failure> failures;
            for (const WorktreeCatalog::UnansweredLookup& lookup : check.unanswered)
                failures.append(lookup.failure);
            const QString said = UncheckedPullRequests::sentence(failures);
            const std::optional<QString> error = said.isEmpty() ? std::nullopt : std::optional(said);
            if (failures.size() == m_uncheckedPullRequests && error == m_pullRequestCheckError)
                return;
            m_uncheckedPullRequests = static_cast<int>(failures.size());
            m_pullRequestCheckError = error;
            emit pullRequestCheckChanged();
        });
}

QFuture<void> WorktreesModel::togglePin(const QString& worktreeID)
{
    const QString key = StandardizedPath::of(worktreeID);
    bool pinned = false;
    bool found = false;
    for (const Worktree& row : worktrees()) {
        if (row.id() == key) {
            pinned = row.isPinned;
            found = true;
            break;
        }
    }
    if (!found)
        return QtFuture::makeReadyFuture();
    return PoolTask::run(m_services.servicePool, this,
                         [store = m_services.folderStore, key, pin = !pinned] { return store->setPinned(pin, key); })
        .then(this, [this, key, pin = !pinned](const Result<void>& written) {
            if (!written) {
                qCWarning(Log::persistence).noquote()
                    << QStringLiteral("Pinning %1 failed: %2").arg(key, written.error().description());
                emit pinChangeFailed(key, written.error().description());
                return;
            }
            QList<Worktree> rows = worktrees();
            for (Worktree& row : rows) {
                if (row.id() == key) {
                    row.isPinned = pin;
                    setWorktrees(rows);
                    break;
                }
            }
        });
}
