#pragma once

#include "ApplicationModel/Lists/CleanupCandidateListModel.h"
#include "ApplicationModel/ModelServices.h"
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

    // After a move to the Trash, with the paths moved: takes a fresh storage reading and sizes
    // afresh what held them.
    using AfterRemoval = std::function<QFuture<void>(const QStringList& removedPaths)>;

    DeveloperFilesModel(ModelServices& services, FolderSource folders, AfterRemoval afterRemoval, QObject* parent = nullptr);

    CleanupCandidateListModel* list() const { return m_list; }
    const QList<CleanupCandidate>& developerCandidates() const { return m_list->rows(); }
    bool isScanningDeveloperFiles() const { return m_isScanningDeveloperFiles; }
    // From a removal's start until what held the removed folders is being sized afresh.
    bool isRemovingCandidates() const { return m_removals > 0; }
    // Whether a discovery of this run has ended, found something or not: before it, an empty list
    // says only that nothing was looked for yet.
    bool hasDiscoveredDeveloperFiles() const { return m_hasDiscoveredDeveloperFiles; }
    const QHash<QString, QString>& removalErrors() const { return m_list->removalErrors(); }
    void setDeveloperCandidates(const QList<CleanupCandidate>& value);
    void setIsScanningDeveloperFiles(bool value);
    void setHasDiscoveredDeveloperFiles(bool value);

    // Returns at once while a search runs. Otherwise asks the candidate service for the build
    // output beneath the enabled watched folders and keeps the result.
    QFuture<void> refreshDeveloperCandidates();
    // Moves the candidates to the Trash one after another, then reads storage again. A candidate
    // whose move failed stays listed with the error (`removalErrors`) and is logged.
    QFuture<void> removeCandidates(const QList<CleanupCandidate>& candidates);

signals:
    void developerCandidatesChanged();
    void isScanningDeveloperFilesChanged();
    void hasDiscoveredDeveloperFilesChanged();

private:
    ModelServices& m_services;
    FolderSource m_folders;
    AfterRemoval m_afterRemoval;
    CleanupCandidateListModel* m_list;
    bool m_isScanningDeveloperFiles = false;
    int m_removals = 0;
    bool m_hasDiscoveredDeveloperFiles = false;
};
