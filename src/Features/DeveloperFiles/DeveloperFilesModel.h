#pragma once

#include "App/ModelServices.h"
#include "Features/DeveloperFiles/CleanupCandidateListModel.h"
#include "Models/WatchedFolder.h"

#include <QFuture>
#include <QObject>

#include <functional>

// The developer-files area of the model: the build output offered for removal beneath the enabled
// watched folders and whether the search runs. Lives on the GUI thread.
class DeveloperFilesModel final : public QObject {
    Q_OBJECT

public:
    // The watched folders as the model holds them when a search starts.
    using FolderSource = std::function<QList<WatchedFolder>()>;

    DeveloperFilesModel(ModelServices& services, FolderSource folders, QObject* parent = nullptr);

    CleanupCandidateListModel* list() const { return m_list; }
    const QList<CleanupCandidate>& developerCandidates() const { return m_list->rows(); }
    bool isScanningDeveloperFiles() const { return m_isScanningDeveloperFiles; }
    void setDeveloperCandidates(const QList<CleanupCandidate>& value);
    void setIsScanningDeveloperFiles(bool value);

    // Returns at once while a search runs. Otherwise asks the candidate service for the build
    // output beneath the enabled watched folders and keeps the result.
    QFuture<void> refreshDeveloperCandidates();
    // Filled in with the developer-files commands.
    QFuture<void> removeCandidates(const QList<CleanupCandidate>& candidates);

signals:
    void developerCandidatesChanged();
    void isScanningDeveloperFilesChanged();

private:
    ModelServices& m_services;
    FolderSource m_folders;
    CleanupCandidateListModel* m_list;
    bool m_isScanningDeveloperFiles = false;
};
