// Build output: finds the names breadth-first, drops tracked and unsure folders, sizes the rest.
#include "Services/BuildOutput/BuildArtifactProvider.h"

#include "Services/BuildOutput/TrackedFolderFilter.h"
#include "Services/FileSystem/TrashMover.h"
#include "Services/Git/GitPathLocator.h"
#include "Shared/Foundation/ApplicationSupport.h"
#include "Shared/Foundation/ParallelWork.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Shared/Logging/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>
#include <deque>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// The directory size scanner's slot count.
constexpr std::size_t ConcurrentSizings = 2;

QString childPath(const QString& folder, const QString& name)
{
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

// The names of the real folders (not links) directly inside `folder`, in byte order, so a
// discovery lists the same tree the same way every time. Empty when it cannot be listed.
QStringList childFolders(const QString& folder)
{
    const QByteArray encoded = PathBytes::encode(folder);
    DIR* directory = ::opendir(encoded.constData());
    if (!directory)
        return {};
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            const QByteArray path = encoded + '/' + name;
            isFolder = ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
        }
        // A name that does not survive the round trip to text could not be sized, checked or
        // moved by its path.
        if (isFolder && QFile::encodeName(QFile::decodeName(name)) == name)
            names.append(name);
        else if (isFolder)
            qCInfo(Log::cleanup).noquote() << QStringLiteral("Not looking for build output inside %1: its name is not valid UTF-8 text.")
                                                  .arg(PathBytes::decode(encoded + '/' + name));
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());
    QStringList result;
    result.reserve(names.size());
    for (const QByteArray& name : names)
        result.append(QFile::decodeName(name));
    return result;
}

std::optional<QDateTime> contentModificationDate(const QString& path)
{
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    if (!info.exists() || !modified.isValid())
        return std::nullopt;
    return modified.toUTC();
}

// The folder itself with links resolved when it exists, else as written.
QString resolvedOrAsGiven(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? StandardizedPath::of(path) : real;
}

// The places where removed or preserved items already lie: the home Trash and the application's
// folder, where the Recovery Vault keeps its copies under their paths in the worktree.
QStringList placesOfKeptItems()
{
    QStringList places{resolvedOrAsGiven(ApplicationSupport::directory())};
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataFolder.isEmpty())
        places.append(resolvedOrAsGiven(QDir(dataFolder).filePath(QStringLiteral("Trash"))));
    return places;
}

// True for a folder in one of `places` or in a Trash at the top of a volume (".Trash",
// ".Trash-$uid"). What lies there was removed or kept aside already: moving it again frees
// nothing, and the Trash would lose where it came from, or the vault the copy it lists.
bool liesWhereRemovedItemsAreKept(const QString& folder, const QStringList& places)
{
    const QString path = resolvedOrAsGiven(folder);
    for (const QString& component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (component == QLatin1String(".Trash") || component.startsWith(QLatin1String(".Trash-")))
            return true;
    }
    return std::any_of(places.cbegin(), places.cend(),
                       [&](const QString& place) { return StandardizedPath::isSameOrDescendant(path, place); });
}

// Why a sized match must not be offered, or nothing. A repository deeper down (a vendored
// checkout, a CMake "_deps" clone, an editable install under ".venv") has history that exists
// nowhere else, and Git's answer for the outer work tree says nothing about it. A walk that could
// not go everywhere (unreadable folders, another volume mounted inside) cannot tell whether such a
// repository lies in the part it missed.
QString reasonToWithhold(const DirectoryScanResult& scanned)
{
    if (scanned.holdsGitRepository)
        return QStringLiteral("a Git repository lies beneath it");
    if (!scanned.permissionErrorPaths.isEmpty())
        return QStringLiteral("its size walk could not read %1 item(s) beneath it, the first %2")
            .arg(scanned.permissionErrorPaths.size())
            .arg(scanned.permissionErrorPaths.first());
    if (scanned.leftOutOtherDevices)
        return QStringLiteral("another volume is mounted beneath it, which its size walk left out");
    return {};
}

} // namespace

const std::vector<BuildArtifactProvider::Recognised>& BuildArtifactProvider::recognised()
{
    static const std::vector<Recognised> table{
        {"node_modules", "Installed npm dependencies", "npm install, pnpm install, or yarn"},
        {".next", "Next.js build output", "next build"},
        {".nuxt", "Nuxt build output", "nuxt build"},
        {".turbo", "Turborepo task cache", "the next turbo run"},
        {"dist", "Bundled output directory", "the project's build command"},
        {"build", "Build output directory", "the project's build command"},
        {".build", "Swift Package Manager build directory", "swift build"},
        {"Pods", "CocoaPods dependencies", "pod install"},
        {"target", "Cargo build directory", "cargo build"},
        {"__pycache__", "Python bytecode cache", "the next Python run"},
        {".venv", "Python virtual environment", "python -m venv"},
        {".gradle", "Gradle caches", "the next Gradle build"},
    };
    return table;
}

const QSet<QString>& BuildArtifactProvider::neverOffer()
{
    static const QSet<QString> names{".git", ".env", "src", "Sources", "Documents", "Library", "Application Support"};
    return names;
}

QString BuildArtifactProvider::whySafeText()
{
    return QStringLiteral("It contains generated files only. Nothing here is tracked by Git.");
}

BuildArtifactProvider::BuildArtifactProvider(std::optional<GitCommandRunner> git) : m_git(std::move(git)) {}

QStringList BuildArtifactProvider::findMatches(const QString& root, const QSet<QString>& names, int maxDepth,
                                               std::stop_token stop)
{
    QStringList matches;
    std::deque<std::pair<QString, int>> queue{{StandardizedPath::of(root), 0}};
    while (!queue.empty() && !stop.stop_requested()) {
        const auto [folder, depth] = queue.front();
        queue.pop_front();
        if (depth > maxDepth)
            continue;
        for (const QString& name : childFolders(folder)) {
            const QString child = childPath(folder, name);
            if (names.contains(name))
                matches.append(child);
            // A ".git" folder holds Git's own files: "refs/heads/build" there is a branch.
            else if (name != QLatin1String(".git"))
                queue.emplace_back(child, depth + 1);
        }
    }
    return matches;
}

Result<std::vector<CleanupCandidate>> BuildArtifactProvider::discover(const QStringList& roots,
                                                                      DirectoryScanning& scanner,
                                                                      std::stop_token stop) const
{
    QHash<QString, const Recognised*> rows;
    QSet<QString> names;
    for (const Recognised& row : recognised()) {
        rows.insert(row.name, &row);
        names.insert(row.name);
    }

    // Searched where each root really lies: a removal refuses a path that passes through a link,
    // which could lead elsewhere by then.
    QStringList matches;
    for (const QString& root : roots) {
        const QString real = QFileInfo(root).canonicalFilePath();
        if (!real.isEmpty())
            matches += findMatches(real, names, discoveryDepth, stop);
    }
    if (stop.stop_requested())
        return std::unexpected(Failure::cancellation());
    const QStringList keptPlaces = placesOfKeptItems();
    matches.removeIf([&](const QString& match) { return liesWhereRemovedItemsAreKept(match, keptPlaces); });

    // Checked before sizing: a folder with tracked files is not offered, so it is not walked either.
    const auto untracked = TrackedFolderFilter(m_git).foldersWithoutTrackedFiles(matches, stop);
    if (!untracked)
        return std::unexpected(untracked.error());

    // The scanner walks two folders at once; keeping both of its slots busy halves the wait.
    std::vector<qint64> sizes(untracked->size(), 0);
    // Why a match is not offered; empty for one that is.
    std::vector<QString> withheld(untracked->size());
    std::mutex cancellationMutex;
    std::optional<Failure> cancellation;
    runInParallel(untracked->size(), ConcurrentSizings, [&](std::size_t index) {
        {
            std::lock_guard lock(cancellationMutex);
            if (cancellation)
                return;
        }
        const auto scanned = scanner.size(untracked->at(qsizetype(index)), true, stop);
        if (scanned) {
            sizes[index] = scanned->totalBytes;
            withheld[index] = reasonToWithhold(*scanned);
        } else if (scanned.error().isCancellation()) {
            std::lock_guard lock(cancellationMutex);
            if (!cancellation)
                cancellation = scanned.error();
        } else {
            withheld[index] = QStringLiteral("its size walk failed: ") + scanned.error().description();
        }
    });
    if (cancellation)
        return std::unexpected(*cancellation);

    std::vector<CleanupCandidate> candidates;
    candidates.reserve(untracked->size());
    for (qsizetype index = 0; index < untracked->size(); ++index) {
        const QString& match = untracked->at(index);
        const QString name = match.section(QLatin1Char('/'), -1);
        const Recognised& row = *rows.value(name);
        const auto identity = FileIdentity::of(match);
        if (!identity)
            continue; // gone since it was found
        if (const QString& reason = withheld[std::size_t(index)]; !reason.isEmpty()) {
            qCInfo(Log::cleanup).noquote() << QStringLiteral("Build output at %1 is not offered: %2.").arg(match, reason);
            continue;
        }
        const qint64 size = sizes[std::size_t(index)];
        candidates.push_back(CleanupCandidate{
            .path = match,
            .providerID = id(),
            .title = name,
            .whatItIs = row.whatItIs,
            .whySafe = whySafeText(),
            .rebuiltBy = row.rebuiltBy,
            .sizeBytes = size,
            .modifiedAt = contentModificationDate(match),
            .removalIsRecoverable = true,
            .identity = identity,
        });
    }
    CleanupCandidate::sortLargestFirst(candidates);
    return candidates;
}

bool BuildArtifactProvider::validate(const CleanupCandidate& candidate) const
{
    const QString path = candidate.path;
    const QString name = path.section(QLatin1Char('/'), -1);
    const auto& table = recognised();
    if (std::none_of(table.begin(), table.end(), [&](const Recognised& row) { return row.name == name; }))
        return false;
    if (neverOffer().contains(name))
        return false;
    if (GitPathLocator().locate(StandardizedPath::of(path)).kind == GitPathLocator::Kind::gitDirectory)
        return false;
    return QFileInfo(path).isDir();
}

Result<void> BuildArtifactProvider::remove(const CleanupCandidate& candidate) const
{
    if (auto checked = checkStillDiscovered(candidate); !checked)
        return checked;
    // The folder was offered because Git tracked nothing in it; that may have changed since.
    const auto untracked = TrackedFolderFilter(m_git).foldersWithoutTrackedFiles({candidate.path});
    if (!untracked)
        return std::unexpected(untracked.error());
    if (!untracked->contains(candidate.path))
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("%1 was not moved to the Trash: Git may track files in it now.").arg(candidate.path))));
    if (const auto trashed = TrashMover::moveToTrash(candidate.path); !trashed)
        return std::unexpected(trashed.error());
    return {};
}
