// Build output: lists DerivedData's project folders, sizes them, and trashes one after checks.
#include "Services/BuildOutput/DerivedDataProvider.h"

#include "Shared/Foundation/StandardizedPath.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString RelativeFolder = QStringLiteral("Library/Developer/Xcode/DerivedData");

} // namespace

DerivedDataProvider::DerivedDataProvider(std::optional<QString> homeFolder) : m_homeFolder(std::move(homeFolder)) {}

QString DerivedDataProvider::derivedDataFolder() const
{
    // With no home folder given, QDir::homePath() is read on every call; the result is
    // standardized so that `validate` can compare it with a candidate's parent as plain text.
    return StandardizedPath::of(QDir(m_homeFolder.value_or(QDir::homePath())).filePath(RelativeFolder));
}

Result<std::vector<CleanupCandidate>> DerivedDataProvider::discover(const QStringList&, DirectoryScanning& scanner,
                                                                    std::stop_token stop) const
{
    const QString folder = derivedDataFolder();
    // Where the folder is missing there is nothing to offer, which is an empty list and not a
    // failure.
    if (!QFileInfo::exists(folder))
        return std::vector<CleanupCandidate>{};

    // Hidden entries (names beginning with ".") are left out; links count as what they are, not
    // as folders.
    const QFileInfoList children =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    std::vector<CleanupCandidate> candidates;
    for (const QFileInfo& child : children) {
        // Checked once per child, before the sizing, which is the slow step.
        if (stop.stop_requested())
            return std::unexpected(Failure::cancellation());
        if (child.isSymLink() || !child.isDir())
            continue;
        const QString path = StandardizedPath::of(child.filePath());
        // The identity taken here is what the removal checks later compare, so a folder replaced
        // after discovery is refused rather than trashed.
        const auto identity = FileIdentity::of(path);
        if (!identity)
            continue; // gone since the listing
        // A sizing failure other than a cancellation keeps the candidate with a size of 0; only a
        // cancellation ends the whole discovery.
        qint64 size = 0;
        if (const auto scanned = scanner.size(path, true, stop))
            size = scanned->totalBytes;
        else if (scanned.error().isCancellation())
            return std::unexpected(scanned.error());
        // An invalid modification time becomes no date rather than an invalid one.
        const QDateTime modified = child.lastModified();
        candidates.push_back(CleanupCandidate{
            .path = path,
            .providerID = id(),
            .title = child.fileName(),
            .whatItIs = QStringLiteral("Xcode intermediate build products and indexes"),
            .whySafe = QStringLiteral("Xcode regenerates it on the next build. It holds no source."),
            .rebuiltBy = QStringLiteral("the next Xcode build"),
            .sizeBytes = size,
            .modifiedAt = modified.isValid() ? std::optional(modified.toUTC()) : std::nullopt,
            .removalIsRecoverable = true,
            .identity = identity,
        });
    }
    // Sorted here because the contract promises candidates largest first.
    CleanupCandidate::sortLargestFirst(candidates);
    return candidates;
}

bool DerivedDataProvider::validate(const CleanupCandidate& candidate) const
{
    // Standardized first: "DerivedData/App/../../../Documents" names no project folder.
    const QString path = StandardizedPath::of(candidate.path);
    // E.g. with the folder "/h/Library/Developer/Xcode/DerivedData", the path
    // "/h/Library/Developer/Xcode/DerivedData/App-x" passes: the part before its last slash is the
    // folder. The folder itself fails (that part ends at "Xcode"), a deeper path fails (that part
    // is longer), and a path ending in "/" fails the second test.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 && slash < path.size() - 1 && path.left(slash) == derivedDataFolder();
}

Result<void> DerivedDataProvider::remove(const CleanupCandidate& candidate) const
{
    // All the checks and the move live in the shared base routine, which calls `validate` above.
    return moveToTrashIfValid(candidate);
}
