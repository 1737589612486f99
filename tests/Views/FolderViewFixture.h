#pragma once

#include "Support/TemporaryFolder.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <memory>

class AppModel;
class ModelDoubles;

// Puts the shared application model into the states the watched-folder and developer-files
// screens are tested in: folders and candidates as values (for what the rows show), and real
// folders on disk (for the commands the buttons call). `restore()` gives back the common state:
// no watched folder stored or shown, no candidate.
class FolderViewFixture final : public QObject {
    Q_OBJECT

public:
    FolderViewFixture(ModelDoubles& doubles, AppModel& model, QObject* parent = nullptr);
    ~FolderViewFixture() override;

    // Shows folders that are not stored, as {name, size, previous, scannedMinutesAgo, error,
    // warningBytes, criticalBytes, children (a count of largest items), scanning}; a missing
    // number is an unknown one. Their paths are "/watched/<name>".
    Q_INVOKABLE void setFolders(const QVariantList& folders);
    // The identifier of a shown folder, as the list gives it.
    Q_INVOKABLE QString idOf(const QString& name) const;
    // Real folders (each holding a file of `bytes` bytes) in a temporary folder, not yet watched.
    Q_INVOKABLE QStringList makeFolders(const QStringList& names, int bytes = 4096);
    // Real folders, stored and shown as watched, never scanned.
    Q_INVOKABLE QStringList watchFolders(const QStringList& names);
    // The paths of the stored watched folders, in the store's order.
    Q_INVOKABLE QStringList storedPaths() const;

    // Candidates that no discovery made, as {name, folder, size, rebuiltBy, modifiedMinutesAgo}.
    Q_INVOKABLE void setCandidates(const QVariantList& candidates);
    Q_INVOKABLE void setScanningDeveloperFiles(bool scanning);
    // Whether a discovery of this run has ended; `restore()` makes it none.
    Q_INVOKABLE void setDeveloperFilesDiscovered(bool discovered);
    // A project with a real node_modules folder, stored and shown as watched, for a discovery to
    // find. Returns the node_modules folder's path.
    Q_INVOKABLE QString makeBuildOutput();
    Q_INVOKABLE bool exists(const QString& path) const;
    // The names in the Trash of $XDG_DATA_HOME.
    Q_INVOKABLE QStringList trashedNames() const;

    // Git is located, the folder list and candidates are empty, the store holds no folder.
    Q_INVOKABLE bool prepare();
    Q_INVOKABLE void restore();

private:
    ModelDoubles& m_doubles;
    AppModel& m_model;
    std::unique_ptr<TemporaryFolder> m_folder;
    int m_made = 0;
    bool m_scanningSetByTest = false;
    bool m_folderScansSetByTest = false;
};
