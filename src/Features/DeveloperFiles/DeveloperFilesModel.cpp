/*
 * Holds the developer-file candidates in a list model and runs their search. A refresh reads the
 * enabled watched folders and runs the candidate service's discover on the service pool. It then
 * puts the found rows into the list, or logs the failure, back in this object's context. The
 * scanning flag turns away a second search and is cleared after either outcome.
 */
#include "Features/DeveloperFiles/DeveloperFilesModel.h"

#include "App/ChangeTest.h"
#include "Shared/Logging/Log.h"

#include <QtConcurrent/QtConcurrentRun>

DeveloperFilesModel::DeveloperFilesModel(ModelServices& services, FolderSource folders, QObject* parent)
    : QObject(parent), m_services(services), m_folders(std::move(folders)), m_list(new CleanupCandidateListModel(this))
{
    // The list's change signal is forwarded, so setDeveloperCandidates needs no emit of its own.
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

QFuture<void> DeveloperFilesModel::refreshDeveloperCandidates()
{
    // A second call gets a ready future, not the running search's, so waiting on it does not wait
    // for the result.
    if (m_isScanningDeveloperFiles)
        return QtFuture::makeReadyFuture();
    setIsScanningDeveloperFiles(true);
    QStringList roots;
    // The folders are read once, here. Changes made during the search apply only to the next one.
    for (const WatchedFolder& folder : m_folders()) {
        if (folder.isEnabled)
            roots.append(folder.path);
    }
    // The lambda captures only the service and the roots, so the worker thread never touches this
    // object. The continuation runs in this object's context.
    return QtConcurrent::run(&m_services.servicePool,
                             [service = m_services.candidateService, roots] { return service->discover(roots); })
        .then(this, [this](const Result<std::vector<CleanupCandidate>>& found) {
            if (found)
                setDeveloperCandidates(QList<CleanupCandidate>(found->begin(), found->end()));
            else
                qCWarning(Log::cleanup).noquote() << "Finding developer files failed:" << found.error().description();
            // The flag is cleared on failure too, so a failed search does not block the next
            // refresh.
            setIsScanningDeveloperFiles(false);
        });
}

QFuture<void> DeveloperFilesModel::removeCandidates(const QList<CleanupCandidate>&)
{
    return QtFuture::makeReadyFuture();
}
