// Build output: reads each work tree's index, or asks `git ls-files`, work trees side by side.
#include "Services/BuildOutput/TrackedFolderFilter.h"

#include "Services/Git/GitPathLocator.h"
#include "Services/Git/Index/IndexListingConditions.h"
#include "Services/Git/Index/WorkTreeIndex.h"
#include "Shared/Foundation/ParallelWork.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Logging/Log.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <map>
#include <utility>
#include <vector>

namespace {

// Keeps each git command line far below the system's limit on argument bytes.
constexpr qsizetype MaximumPathspecsPerCommand = 1000;
constexpr qsizetype MaximumPathspecBytesPerCommand = 256 * 1024;

// The folder relative to its work tree's top, as git names paths beneath that top; empty for
// the top itself.
QByteArray relativePath(const QString& folder, const QString& top)
{
    if (folder == top)
        return {};
    const qsizetype skip = top == QLatin1String("/") ? 1 : top.size() + 1;
    return PathBytes::encode(folder.mid(skip));
}

// Marks the paths among `paths` that lie at or above the tracked `path`.
void markTracked(const QByteArray& path, const QSet<QByteArray>& paths, QSet<QByteArray>& tracked)
{
    if (path.isEmpty())
        return;
    if (paths.contains(QByteArray()))
        tracked.insert(QByteArray());
    // Every entry of an index passes here: each ancestor is looked up without a copy of its bytes,
    // and copied only when it is one of the folders asked about.
    for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1)) {
        if (paths.contains(QByteArray::fromRawData(path.constData(), slash)))
            tracked.insert(path.left(slash));
    }
    if (paths.contains(path))
        tracked.insert(path);
}

// Whether the work trees' index files may be read instead of asking git: git's environment and
// the user's settings leave the listing as the index holds it, and git answers at all. One git
// process, outside any repository.
bool mayReadIndexFiles(const GitCommandRunner& git, Seconds timeout, std::stop_token stop)
{
    if (!IndexListingConditions::environmentAllowsReading(CommandEnvironment::noninteractive())) {
        qCDebug(Log::cleanup) << "Asking git about each work tree: its environment may change what it lists";
        return false;
    }
    const auto settings = git.runChecked({QStringLiteral("var"), QStringLiteral("-l")}, QStringLiteral("/"), timeout, false, stop);
    if (!settings) {
        qCDebug(Log::cleanup) << "Asking git about each work tree:" << settings.error().description();
        return false;
    }
    if (!IndexListingConditions::userSettingsAllowReading(settings->standardOutput)) {
        qCDebug(Log::cleanup) << "Asking git about each work tree: the user's settings may change what it lists";
        return false;
    }
    return true;
}

} // namespace

TrackedFolderFilter::TrackedFolderFilter(std::optional<GitCommandRunner> git, Seconds timeout)
    : m_git(std::move(git)), m_timeout(timeout)
{
}

Result<QStringList> TrackedFolderFilter::foldersWithoutTrackedFiles(const QStringList& folders,
                                                                    std::stop_token stop) const
{
    GitPathLocator locator;
    // Each folder's path with every link resolved: a watched folder may be a link into a
    // repository, and Git answers for the folders that are really there.
    QHash<QString, QString> realPaths;
    QSet<QString> dropped;
    // Folders grouped by the top of their work tree.
    std::map<QString, QSet<QByteArray>> pathsByTop;
    for (const QString& folder : folders) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        if (real.isEmpty()) {
            dropped.insert(folder);
            continue;
        }
        realPaths.insert(folder, real);
        const auto location = locator.locate(real);
        switch (location.kind) {
        case GitPathLocator::Kind::outsideRepository:
            break;
        case GitPathLocator::Kind::gitDirectory:
            qCDebug(Log::cleanup) << "Not offering" << folder << "inside Git's own storage";
            dropped.insert(folder);
            break;
        case GitPathLocator::Kind::workTree:
            // A folder holding its own ".git" is a repository, whose history and index would go
            // with it: what git lists as tracked (possibly nothing) says nothing about that.
            if (real == location.workTreeTop) {
                qCDebug(Log::cleanup) << "Not offering" << folder << "because it is a Git repository of its own";
                dropped.insert(folder);
                break;
            }
            pathsByTop[location.workTreeTop].insert(relativePath(real, location.workTreeTop));
            break;
        }
    }

    // Each work tree is asked by its own git process; the processes run side by side.
    struct Answer {
        QSet<QByteArray> tracked;
        bool unanswered = false;
        bool cancelled = false;
    };
    std::vector<std::pair<QString, const QSet<QByteArray>*>> tops;
    for (const auto& [top, paths] : pathsByTop)
        tops.emplace_back(top, &paths);
    std::vector<Answer> answers(tops.size());
    const bool readIndexFiles = m_git && !tops.empty() && mayReadIndexFiles(*m_git, m_timeout, stop);
    runInParallel(tops.size(), parallelWorkThreads(), [&](std::size_t index) {
        const QString& top = tops[index].first;
        const QSet<QByteArray>& paths = *tops[index].second;
        Answer& answer = answers[index];
        if (!m_git) {
            qCWarning(Log::cleanup) << "Git is not available; not offering build output inside" << top;
            answer.unanswered = true;
            return;
        }
        if (readIndexFiles) {
            const auto entries = WorkTreeIndex::entryPaths(top);
            if (entries) {
                for (const QByteArray& entry : *entries)
                    markTracked(entry, paths, answer.tracked);
                return;
            }
            qCDebug(Log::cleanup) << "Asking git which files it tracks in" << top << "because" << entries.error();
        }
        const QList<QByteArray> pending(paths.cbegin(), paths.cend());
        for (qsizetype start = 0; start < pending.size();) {
            if (stop.stop_requested()) {
                answer.cancelled = true;
                return;
            }
            QStringList arguments{QStringLiteral("--literal-pathspecs"), QStringLiteral("ls-files"), QStringLiteral("-z"),
                                  QStringLiteral("--")};
            qsizetype bytes = 0;
            qsizetype end = start;
            while (end < pending.size() && end - start < MaximumPathspecsPerCommand
                   && (end == start || bytes + pending[end].size() < MaximumPathspecBytesPerCommand)) {
                bytes += pending[end].size() + 1;
                arguments << (pending[end].isEmpty() ? QStringLiteral(".") : PathBytes::decode(pending[end]));
                ++end;
            }
            const auto result = m_git->runChecked(arguments, top, m_timeout, false, stop);
            if (!result) {
                if (result.error().isCancellation() || stop.stop_requested()) {
                    answer.cancelled = true;
                    return;
                }
                qCWarning(Log::cleanup) << "Not offering build output inside" << top << "because Git could not list its tracked files:"
                                        << result.error().description();
                answer.unanswered = true;
                return;
            }
            for (const QByteArray& path : result->standardOutput.split('\0'))
                markTracked(path, paths, answer.tracked);
            start = end;
        }
    });

    QHash<QString, QSet<QByteArray>> trackedByTop;
    QSet<QString> unanswered;
    for (std::size_t index = 0; index < tops.size(); ++index) {
        if (answers[index].cancelled)
            return std::unexpected(Failure::cancellation());
        if (answers[index].unanswered)
            unanswered.insert(tops[index].first);
        else
            trackedByTop.insert(tops[index].first, std::move(answers[index].tracked));
    }

    QStringList kept;
    for (const QString& folder : folders) {
        if (dropped.contains(folder))
            continue;
        const QString real = realPaths.value(folder);
        const auto location = locator.locate(real);
        if (location.kind == GitPathLocator::Kind::workTree) {
            if (unanswered.contains(location.workTreeTop))
                continue;
            if (trackedByTop.value(location.workTreeTop).contains(relativePath(real, location.workTreeTop))) {
                qCDebug(Log::cleanup) << "Not offering" << folder << "because Git tracks files in it";
                continue;
            }
        }
        kept.append(folder);
    }
    return kept;
}
