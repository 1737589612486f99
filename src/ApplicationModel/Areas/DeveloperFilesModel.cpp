/*
 * Holds the build-output candidates beneath the enabled watched folders and the errors of moves
 * that failed, doing the discovery and the moves on the service pool and applying their results on
 * the GUI thread. The scanning flag lets only one search run at a time, while removals are
 * counted, so several can overlap. After a removal the list drops what moved, keeps what failed
 * with its error, and hands the moved paths to the AfterRemoval hook, whose future ends the
 * removal.
 */
#include "ApplicationModel/Areas/DeveloperFilesModel.h"

#include "ApplicationModel/ChangeTest.h"
#include "ApplicationModel/PoolTask.h"
#include "Shared/Logging/Log.h"

#include <QSet>

DeveloperFilesModel::DeveloperFilesModel(ModelServices& services, FolderSource folders, AfterRemoval afterRemoval,
                                         QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_folders(std::move(folders))
    , m_afterRemoval(std::move(afterRemoval))
    , m_list(new CleanupCandidateListModel(this))
{
    connect(m_list, &RowListModel::rowsChanged, this, &DeveloperFilesModel::developerCandidatesChanged);
}

void DeveloperFilesModel::setDeveloperCandidates(const QList<CleanupCandidate>& value)
{
    m_list->setRows(value);
}

void DeveloperFilesModel::setIsScanningDeveloperFiles(bool value)
{
    assignIfChanged(m_isScanningDeveloperFiles, value, this, &DeveloperFilesModel::isScanningDeveloperFilesChanged);
}

void DeveloperFilesModel::setHasDiscoveredDeveloperFiles(bool value)
{
    assignIfChanged(m_hasDiscoveredDeveloperFiles, value, this, &DeveloperFilesModel::hasDiscoveredDeveloperFilesChanged);
}

QFuture<void> DeveloperFilesModel::refreshDeveloperCandidates()
{
    // A second call during a search gets a ready future, not the running search's one.
    if (m_isScanningDeveloperFiles)
        return QtFuture::makeReadyFuture();
    setIsScanningDeveloperFiles(true);
    QStringList roots;
    // The folders are read at the start; a change to them during the search waits for the next
    // one.
    for (const WatchedFolder& folder : m_folders()) {
        if (folder.isEnabled)
            roots.append(folder.path);
    }
    // A fresh listing is a fresh start: a move that failed before it is not failing now until it is
    // tried again. Only a failure reported while this scan ran stays.
    const QHash<QString, QString> errorsBefore = m_list->removalErrors();
    return PoolTask::run(m_services.servicePool, this,
                         [service = m_services.candidateService, roots] { return service->discover(roots); })
        .then(this, [this, errorsBefore](const Result<std::vector<CleanupCandidate>>& found) {
            if (found) {
                setDeveloperCandidates(QList<CleanupCandidate>(found->begin(), found->end()));
                QHash<QString, QString> errors = m_list->removalErrors();
                // An error unchanged since the snapshot is dropped; one that is new, or whose text
                // changed through a removal during the search, stays. E.g. errors before {a: X}
                // and now {a: X, b: Y} leave {b: Y}.
                for (auto before = errorsBefore.cbegin(); before != errorsBefore.cend(); ++before)
                    if (errors.value(before.key()) == before.value())
                        errors.remove(before.key());
                m_list->setRemovalErrors(errors);
            } else
                qCWarning(Log::cleanup).noquote() << "Finding developer files failed:" << found.error().description();
            setHasDiscoveredDeveloperFiles(true);
            setIsScanningDeveloperFiles(false);
        });
}

QFuture<void> DeveloperFilesModel::removeCandidates(const QList<CleanupCandidate>& candidates)
{
    using Failures = QHash<QString, QString>;
    // Counted before the pool task, so isRemovingCandidates is true from the moment of the call.
    ++m_removals;
    return PoolTask::run(m_services.servicePool, this,
                         [service = m_services.candidateService, candidates] {
                             Failures failures;
                             // A failure does not stop the rest; it is kept under the candidate's
                             // id.
                             for (const CleanupCandidate& candidate : candidates) {
                                 const Result<void> removed = service->remove(candidate);
                                 if (removed)
                                     continue;
                                 const QString error = removed.error().description();
                                 qCCritical(Log::cleanup).noquote()
                                     << QStringLiteral("Removing %1 failed: %2").arg(candidate.title, error);
                                 failures.insert(candidate.id(), error);
                             }
                             return failures;
                         })
        .then(this,
              [this, candidates](const Failures& failures) {
                  // What could not be moved is still on disk: it stays listed, marked with the error.
                  QSet<QString> removed;
                  QStringList removedPaths;
                  for (const CleanupCandidate& candidate : candidates) {
                      if (!failures.contains(candidate.id())) {
                          removed.insert(candidate.id());
                          removedPaths.append(candidate.path);
                      }
                  }
                  QList<CleanupCandidate> kept;
                  // Filtered against the list as it is now, not the one passed in, so candidates a
                  // search added meanwhile stay.
                  for (const CleanupCandidate& candidate : developerCandidates()) {
                      if (!removed.contains(candidate.id()))
                          kept.append(candidate);
                  }
                  // Moved candidates lose any old error; failed ones get the new error, replacing
                  // an earlier one under the same id.
                  Failures errors = m_list->removalErrors();
                  for (const QString& id : removed)
                      errors.remove(id);
                  errors.insert(failures);
                  setDeveloperCandidates(kept);
                  m_list->setRemovalErrors(errors);
                  // Only the moved paths go to the hook; with none moved it is still called, with
                  // an empty list.
                  return m_afterRemoval(removedPaths);
              })
        .unwrap()
        .then(this, [this] { --m_removals; });
}
