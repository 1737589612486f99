/*
 * A QObject through which view tests shape the application model. It either fills the
 * watched-folder and developer-files areas straight from variant maps, or makes real folders in a
 * temporary folder and adds them through the folder store. `prepare` and `restore` wait for work
 * that is still running and clear both areas and the store, so each test starts empty.
 */
#include "FolderViewFixture.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/Areas/DeveloperFilesModel.h"
#include "ApplicationModel/Areas/WatchedFoldersModel.h"
#include "ApplicationModel/Doubles/ModelDoubles.h"
#include "Persistence/WatchedFolderStore.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

namespace {

// Processes events while waiting, for at most 30 seconds; false if the future has not finished by
// then.
template <class T> bool awaitFuture(QFuture<T> future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
}

// A missing or null key gives nullopt, which leaves an optional field unset; any other value is
// read with toLongLong.
std::optional<qint64> number(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

} // namespace

FolderViewFixture::FolderViewFixture(ModelDoubles& doubles, AppModel& model, QObject* parent)
    : QObject(parent), m_doubles(doubles), m_model(model)
{
}

FolderViewFixture::~FolderViewFixture() = default;

// Each map may give name, size, previous, scannedMinutesAgo, error, warningBytes, criticalBytes,
// children and scanning. Every call makes new ids, so tests look them up with `idOf`. The paths,
// "/watched/<name>", do not exist on disk.
void FolderViewFixture::setFolders(const QVariantList& folders)
{
    const QDateTime now = m_model.services().clock->now();
    QList<WatchedFolder> list;
    QHash<QUuid, DirectoryScanResult> results;
    QSet<QUuid> scanning;
    for (const QVariant& entry : folders) {
        const QVariantMap map = entry.toMap();
        WatchedFolder folder;
        folder.id = QUuid::createUuid();
        folder.displayName = map.value(QStringLiteral("name")).toString();
        folder.path = QStringLiteral("/watched/") + folder.displayName;
        folder.lastKnownSizeBytes = number(map, QStringLiteral("size"));
        folder.previousSizeBytes = number(map, QStringLiteral("previous"));
        // Counted from the model's clock: a value of 5 sets the last scan 300 seconds before now.
        if (const auto minutes = number(map, QStringLiteral("scannedMinutesAgo")))
            folder.lastScanAt = now.addSecs(-*minutes * 60);
        if (const QString error = map.value(QStringLiteral("error")).toString(); !error.isEmpty())
            folder.lastScanError = error;
        folder.warningBytes = number(map, QStringLiteral("warningBytes"));
        folder.criticalBytes = number(map, QStringLiteral("criticalBytes"));
        // Sizes fall with the index: children 3 gives item-1 at 3,000,000 bytes, item-2 at
        // 2,000,000 and item-3 at 1,000,000.
        if (const auto children = number(map, QStringLiteral("children"))) {
            DirectoryScanResult result;
            result.path = folder.path;
            for (qint64 child = 0; child < *children; ++child)
                result.largestChildren.push_back({folder.path + QStringLiteral("/item-%1").arg(child + 1), (*children - child) * 1'000'000, true});
            results.insert(folder.id, result);
        }
        if (map.value(QStringLiteral("scanning")).toBool())
            scanning.insert(folder.id);
        list.append(folder);
    }
    m_model.watchedFoldersArea().setWatchedFolders(list);
    m_model.watchedFoldersArea().setFolderScanResults(results);
    m_model.watchedFoldersArea().setScanningFolderIDs(scanning);
    // Remembered so that `restore` clears these pretend scans instead of waiting for them to end.
    m_folderScansSetByTest = !scanning.isEmpty();
}

// Returns the id of the first folder with that display name, in upper case without braces, or an
// empty string when there is none.
QString FolderViewFixture::idOf(const QString& name) const
{
    for (const WatchedFolder& folder : m_model.watchedFolders()) {
        if (folder.displayName == name)
            return folder.id.toString(QUuid::WithoutBraces).toUpper();
    }
    return {};
}

// The temporary folder is made on first use and shared by later calls. The counter numbers every
// folder: names {"a","b"} give "1/a" and "2/b", and a later "a" gives "3/a". Each folder holds
// content.bin filled with `bytes` bytes.
QStringList FolderViewFixture::makeFolders(const QStringList& names, int bytes)
{
    if (!m_folder)
        m_folder = std::make_unique<TemporaryFolder>();
    QStringList paths;
    for (const QString& name : names) {
        // Each call gets folders of its own, so a name may come back in a later test.
        const QString relative = QStringLiteral("%1/%2").arg(++m_made).arg(name);
        m_folder->write(relative + QStringLiteral("/content.bin"), QByteArray(bytes, 'x'));
        paths.append(m_folder->filePath(relative));
    }
    return paths;
}

// The result of each `add` is ignored; the area is then reloaded with everything in the store,
// including folders added earlier.
QStringList FolderViewFixture::watchFolders(const QStringList& names)
{
    const QStringList paths = makeFolders(names);
    for (const QString& path : paths)
        (void)m_model.services().folderStore->add(path);
    const std::vector<WatchedFolder> stored = m_model.services().folderStore->folders();
    m_model.watchedFoldersArea().setWatchedFolders(QList<WatchedFolder>(stored.begin(), stored.end()));
    return paths;
}

QStringList FolderViewFixture::storedPaths() const
{
    QStringList paths;
    for (const WatchedFolder& folder : m_model.services().folderStore->folders())
        paths.append(folder.path);
    return paths;
}

// Each path is the map's folder, then '/', then the name. The provider and both descriptions are
// fixed, rebuiltBy is set only when non-empty, and modifiedMinutesAgo counts back from the clock
// in the same way as for folders.
void FolderViewFixture::setCandidates(const QVariantList& candidates)
{
    const QDateTime now = m_model.services().clock->now();
    QList<CleanupCandidate> list;
    for (const QVariant& entry : candidates) {
        const QVariantMap map = entry.toMap();
        CleanupCandidate candidate;
        candidate.title = map.value(QStringLiteral("name")).toString();
        candidate.path = map.value(QStringLiteral("folder")).toString() + u'/' + candidate.title;
        candidate.providerID = QStringLiteral("build-artifacts");
        candidate.whatItIs = QStringLiteral("Installed npm dependencies");
        candidate.whySafe = QStringLiteral("Rebuilt by the package manager.");
        candidate.sizeBytes = map.value(QStringLiteral("size")).toLongLong();
        if (const QString rebuiltBy = map.value(QStringLiteral("rebuiltBy")).toString(); !rebuiltBy.isEmpty())
            candidate.rebuiltBy = rebuiltBy;
        if (const auto minutes = number(map, QStringLiteral("modifiedMinutesAgo")))
            candidate.modifiedAt = now.addSecs(-*minutes * 60);
        list.append(candidate);
    }
    m_model.developerFilesArea().setDeveloperCandidates(list);
}

void FolderViewFixture::setScanningDeveloperFiles(bool scanning)
{
    m_model.developerFilesArea().setIsScanningDeveloperFiles(scanning);
    // Remembered for `restore`.
    m_scanningSetByTest = scanning;
}

void FolderViewFixture::setDeveloperFilesDiscovered(bool discovered)
{
    m_model.developerFilesArea().setHasDiscoveredDeveloperFiles(discovered);
}

// Makes a project "web" with a package.json and node_modules/left-pad/index.js (8192 bytes),
// watches the project and returns the node_modules path. `write` takes paths relative to the
// temporary folder, hence the relative paths.
QString FolderViewFixture::makeBuildOutput()
{
    const QString project = makeFolders({QStringLiteral("web")}).constFirst();
    m_folder->write(QDir(m_folder->path()).relativeFilePath(project) + QStringLiteral("/package.json"), "{}");
    const QString modules = project + QStringLiteral("/node_modules");
    m_folder->write(QDir(m_folder->path()).relativeFilePath(modules) + QStringLiteral("/left-pad/index.js"), QByteArray(8192, 'j'));
    (void)m_model.services().folderStore->add(project);
    const std::vector<WatchedFolder> stored = m_model.services().folderStore->folders();
    m_model.watchedFoldersArea().setWatchedFolders(QList<WatchedFolder>(stored.begin(), stored.end()));
    return modules;
}

bool FolderViewFixture::exists(const QString& path) const
{
    return QFileInfo::exists(path);
}

// Lists every entry, hidden ones included, in Trash/files beneath the writable generic data
// location.
QStringList FolderViewFixture::trashedNames() const
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data + QStringLiteral("/Trash/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// True only when the integration refresh finishes within 30 seconds and the catalog is non-null.
bool FolderViewFixture::prepare()
{
    restore();
    return awaitFuture(m_model.refreshIntegrations()) && m_model.services().catalog;
}

// The pretend flags are cleared first, so that the wait that follows only covers real work. The
// wait lasts at most 30 seconds and its result is ignored; then the stored folders are removed and
// both areas are emptied.
void FolderViewFixture::restore()
{
    // A discovery or folder scan the fixture only pretended to run has nothing to wait for.
    if (m_scanningSetByTest)
        setScanningDeveloperFiles(false);
    if (m_folderScansSetByTest) {
        m_model.watchedFoldersArea().setScanningFolderIDs({});
        m_folderScansSetByTest = false;
    }
    // Commands a test started end first, so they cannot change the state afterwards.
    (void)QTest::qWaitFor([&] {
        return m_model.scanningFolderIDs().isEmpty() && !m_model.isRefreshingWorktrees()
            && !m_model.isScanningDeveloperFiles();
    }, 30000);
    for (const WatchedFolder& folder : m_model.services().folderStore->folders())
        (void)m_model.services().folderStore->remove(folder.id);
    m_model.watchedFoldersArea().setWatchedFolders({});
    m_model.watchedFoldersArea().setFolderScanResults({});
    m_model.watchedFoldersArea().setScanningFolderIDs({});
    m_model.developerFilesArea().setDeveloperCandidates({});
    m_model.developerFilesArea().list()->setRemovalErrors({});
    m_model.developerFilesArea().setIsScanningDeveloperFiles(false);
    m_model.developerFilesArea().setHasDiscoveredDeveloperFiles(false);
}
