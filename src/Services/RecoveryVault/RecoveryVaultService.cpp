// Recovery Vault: archives file by file after space and path checks, restores without replacing.
#include "Services/RecoveryVault/RecoveryVaultService.h"

#include "Services/RecoveryVault/ArchivedItem.h"
#include "Services/RecoveryVault/FileItem.h"
#include "Services/RecoveryVault/PrivateFileCopy.h"
#include "Services/RecoveryVault/ResolvedPath.h"
#include "Services/RecoveryVault/RestoredCopy.h"
#include "Services/RecoveryVault/UnindexedVaultCopies.h"
#include "Services/Storage/SystemVolumeCapacityReader.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Foundation/ApplicationSupport.h"
#include "Shared/Foundation/Json.h"
#include "Shared/Foundation/LinkText.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/RealPath.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <memory>

namespace {

JsonDocumentCoding<std::vector<RecoveryVaultEntry>> indexCoding()
{
    // One entry per kept file, for as long as the copies are kept.
    constexpr qint64 largestFile = 256 * 1024 * 1024;
    return jsonListCoding<RecoveryVaultEntry>([](const RecoveryVaultEntry& entry) { return toJson(entry); },
                                              [](const QJsonObject& object) { return recoveryVaultEntryFromJson(object); }, largestFile);
}

qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

QString lastPathComponent(const QString& path)
{
    return QFileInfo(StandardizedPath::of(path)).fileName();
}

// The closest folder of `path` that exists, so the free space is read from the right volume
// even before the application's folder was first created.
QString nearestExistingFolder(QString path)
{
    while (!QFileInfo(path).isDir() && path != QLatin1String("/") && !path.isEmpty())
        path = QFileInfo(path).absolutePath();
    return path;
}

Unexpected vaultFailure(const QString& message)
{
    return Unexpected(TallowmereError::recoveryVaultFailure(message));
}

// The permission bits of the file at `path`; a link has none to keep.
std::optional<qint64> permissionBits(const QString& path)
{
    struct stat status {};
    if (::lstat(PathBytes::encode(path).constData(), &status) != 0 || S_ISLNK(status.st_mode))
        return std::nullopt;
    return qint64(status.st_mode & 0777);
}

// The length of the stored copy of a file, not the space it takes on disk (which rounds up to
// whole blocks); 0 for a link stored as a link, absent for anything else.
std::optional<qint64> ownBytes(const QString& path)
{
    struct stat status {};
    if (::lstat(PathBytes::encode(path).constData(), &status) != 0)
        return std::nullopt;
    if (S_ISLNK(status.st_mode))
        return 0;
    return S_ISREG(status.st_mode) ? std::optional<qint64>(status.st_size) : std::nullopt;
}

// The text of the stored copy when the vault kept a link as a link; absent for anything else.
std::optional<QString> storedLinkTarget(const QString& stored)
{
    const auto target = LinkText::of(PathBytes::encode(stored));
    if (!target)
        return std::nullopt;
    return PathBytes::decode(*target);
}

// Whether the call keeps, beside the link at `relativePath` of `worktree` whose text is `text`,
// what that text leads to: a file of the call there or beneath it.
bool keepsWhatItLeadsTo(const QList<ArchivedItem>& items, const QString& worktree, const QString& relativePath,
                        const QString& text)
{
    const std::optional<QString> place = LinkText::placeWithin(worktree, relativePath, text);
    if (!place || *place == QLatin1String("."))
        return false;
    return std::ranges::any_of(items, [&place](const ArchivedItem& item) {
        const QString path = QDir::cleanPath(item.file.relativePath);
        return path == *place || path.startsWith(*place + QLatin1Char('/'));
    });
}

} // namespace

RecoveryVaultService::RecoveryVaultService(qint64 maximumFileBytes, JsonFileStoreOptions options,
                                           std::shared_ptr<VolumeCapacityReading> capacity)
    : m_index(QString::fromLatin1(indexFileName), {}, indexCoding(), options)
    , m_applicationDirectory(StandardizedPath::of(options.directory.value_or(ApplicationSupport::directory())))
    , m_vaultDirectory(StandardizedPath::of(options.directory ? QDir(*options.directory).filePath(QStringLiteral("Recovery"))
                                                              : ApplicationSupport::recoveryVaultDirectory()))
    , m_maximumFileBytes(maximumFileBytes)
    , m_clock(options.clock ? options.clock : SystemClock::shared())
    , m_capacity(capacity ? std::move(capacity) : std::make_shared<SystemVolumeCapacityReader>(m_clock))
{
}

std::vector<RecoveryVaultEntry> RecoveryVaultService::entries()
{
    return m_index.load();
}

std::vector<RecoveryVaultEntry> RecoveryVaultService::entriesAndUnindexedCopies()
{
    // Under the lock, so a copy whose entry is being written is not taken for one of unknown origin.
    std::lock_guard lock(m_mutex);
    std::vector<RecoveryVaultEntry> entries = m_index.load();
    std::vector<RecoveryVaultEntry> unindexed = UnindexedVaultCopies::find(m_vaultDirectory, entries);
    entries.insert(entries.end(), std::make_move_iterator(unindexed.begin()), std::make_move_iterator(unindexed.end()));
    return entries;
}

Result<std::vector<RecoveryVaultEntry>> RecoveryVaultService::archive(const QList<IgnoredEntry>& files, const QString& from,
                                                                      const QString& repositoryName, const QUuid& receiptID,
                                                                      int retentionDays)
{
    std::lock_guard lock(m_mutex);
    if (files.isEmpty())
        return std::vector<RecoveryVaultEntry>{};

    const QString worktree = StandardizedPath::of(from);
    const auto items = ArchivedItem::of(files, worktree);
    if (!items)
        return Unexpected(items.error());

    // Missing files count too: the check runs before anything is copied.
    qint64 totalBytes = 0;
    for (const ArchivedItem& item : *items)
        totalBytes = saturatingSum(totalBytes, std::max<qint64>(item.file.sizeBytes, 0));
    if (auto space = verifySpace(totalBytes); !space)
        return Unexpected(space.error());

    const auto resolvedVault = resolvedVaultDirectory();
    if (!resolvedVault)
        return Unexpected(resolvedVault.error());
    const QString callFolder = m_vaultDirectory + QLatin1Char('/') + Json::uuidString(receiptID);
    if (auto made = FileItem::makePrivateFolders(m_vaultDirectory, callFolder); !made)
        return Unexpected(made.error());
    // A call that fails, or finds none of its files, leaves no empty folder behind; copies it
    // made stay where they are.
    auto archived = [&]() -> Result<std::vector<RecoveryVaultEntry>> {
        const std::optional<QDateTime> expiresAt = RecoveryVaultEntry::expiry(m_clock->now(), retentionDays);
        std::vector<RecoveryVaultEntry> added;
        for (const ArchivedItem& item : *items) {
            const IgnoredEntry& file = item.file;
            if (file.sizeBytes > m_maximumFileBytes)
                return vaultFailure(file.name + QStringLiteral(" is ") + ByteFormatting::string(file.sizeBytes)
                                    + QStringLiteral("; review it manually."));
            const auto stored = archiveFile(file, worktree, callFolder, *resolvedVault);
            if (!stored)
                return Unexpected(stored.error());
            if (!*stored)
                continue;
            const QString source = worktree + QLatin1Char('/') + QDir::cleanPath(file.relativePath);
            const std::optional<QString> linkTarget = storedLinkTarget(**stored);
            added.push_back(RecoveryVaultEntry{
                .schemaVersion = 1,
                .id = QUuid::createUuid(),
                .receiptID = receiptID,
                .repositoryName = repositoryName,
                .originalWorktreePath = worktree,
                .relativePath = file.relativePath,
                .storedPath = **stored,
                .sizeBytes = ownBytes(**stored).value_or(file.sizeBytes),
                .modifiedAt = file.modifiedAt,
                .reason = RecoveryVaultEntry::reasonFor(
                    file.classification, file.isUntracked, linkTarget, file.linkedFrom,
                    linkTarget && keepsWhatItLeadsTo(*items, worktree, file.relativePath, *linkTarget)),
                .archivedAt = m_clock->now(),
                .expiresAt = expiresAt,
                .mode = linkTarget ? std::nullopt : permissionBits(source),
                .linkTarget = linkTarget,
            });
        }

        const auto indexed = m_index.mutate([&](std::vector<RecoveryVaultEntry>& entries) {
            entries.insert(entries.end(), added.begin(), added.end());
        });
        if (!indexed)
            return Unexpected(indexed.error());
        return added;
    }();
    if (!archived || archived->empty())
        FileItem::removeEmptyFolders(callFolder);
    return archived;
}

Result<std::optional<QString>> RecoveryVaultService::archiveFile(const IgnoredEntry& file, const QString& worktree,
                                                                 const QString& callFolder, const QString& resolvedVault) const
{
    const QString outsideWorktree = file.name + QStringLiteral(" lies outside the worktree; review it manually.");
    if (!ArchivedItem::isPlainRelativePath(file.relativePath))
        return vaultFailure(outsideWorktree);
    const QString relativePath = QDir::cleanPath(file.relativePath);
    const QString source = worktree + QLatin1Char('/') + relativePath;
    const QByteArray encodedSource = PathBytes::encode(source);

    struct stat status {};
    if (::lstat(encodedSource.constData(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return std::optional<QString>{};
        return vaultFailure(FileItem::failure(QStringLiteral("Could not read"), source, error).description());
    }
    const auto resolvedWorktree = RealPath::of(worktree);
    if (!resolvedWorktree)
        return vaultFailure(outsideWorktree);
    // The item itself is copied, a link as the link it is, wherever it leads: what a link points
    // to out of the worktree (a ".env" linked from the main checkout) is not the worktree's, is
    // never read and stays when the worktree goes; what it points to inside is a file or folder of
    // the worktree that the run handles on its own, and `git worktree remove` deletes only the link.
    // The item must lie in the worktree, its folders resolved.
    const std::optional<QString> resolvedSource = ResolvedPath::location(source);
    if (!resolvedSource || !ResolvedPath::isStrictlyInside(*resolvedSource, *resolvedWorktree))
        return vaultFailure(outsideWorktree);

    const QString destination = callFolder + QLatin1Char('/') + relativePath;
    if (auto made = FileItem::makePrivateFolders(callFolder, QFileInfo(destination).absolutePath()); !made)
        return Unexpected(made.error());
    const auto location = ResolvedPath::location(destination);
    if (!location || !ResolvedPath::isStrictlyInside(*location, resolvedVault))
        return vaultFailure(relativePath + QStringLiteral(" would be stored outside the Recovery Vault."));

    if (FileItem::exists(destination)) {
        if (auto removed = FileItem::remove(destination); !removed)
            return Unexpected(removed.error());
    }
    if (auto copied = PrivateFileCopy::copy(*resolvedSource, destination); !copied)
        return vaultFailure(copied.error().description());
    return std::optional<QString>(destination);
}

Result<void> RecoveryVaultService::remove(const RecoveryVaultEntry& entry)
{
    std::lock_guard lock(m_mutex);
    const QString stored = StandardizedPath::of(entry.storedPath);
    // A stored path that is not absolute names no copy in the vault: there is nothing to delete.
    if (stored.startsWith(QLatin1Char('/')) && FileItem::exists(stored)) {
        const auto resolvedVault = RealPath::of(m_vaultDirectory);
        const auto location = ResolvedPath::location(stored);
        if (!resolvedVault || !location || !ResolvedPath::isStrictlyInside(*location, *resolvedVault))
            return vaultFailure(stored + QStringLiteral(" is not in the Recovery Vault; nothing was deleted."));
        if (auto removed = FileItem::remove(stored); !removed)
            return removed;
    }
    const auto indexed = m_index.mutate([&](std::vector<RecoveryVaultEntry>& entries) {
        std::erase_if(entries, [&](const RecoveryVaultEntry& kept) { return kept.id == entry.id; });
    });
    if (!indexed)
        return Unexpected(indexed.error());
    return {};
}

Result<RestoredCopy> RecoveryVaultService::restore(const RecoveryVaultEntry& entry, const QString& to)
{
    std::lock_guard lock(m_mutex);
    const auto notRestored = [&](const QString& reason) {
        return Unexpected(TallowmereError::recoveryVaultRestoreFailed(entry.relativePath, reason));
    };
    // A relative path would land wherever the program happens to run.
    if (!to.startsWith(QLatin1Char('/')))
        return notRestored(QStringLiteral("No place to restore it to was chosen."));
    const QString stored = StandardizedPath::of(entry.storedPath);
    if (!stored.startsWith(QLatin1Char('/')) || !FileItem::exists(stored))
        return notRestored(QStringLiteral("The stored copy is missing."));

    const QString destination = StandardizedPath::of(to);
    if (auto parent = ApplicationSupport::ensureDirectory(QFileInfo(destination).absolutePath()); !parent)
        return notRestored(parent.error().description());
    const QString alreadyExists = lastPathComponent(destination) + QStringLiteral(" already exists.");
    if (FileItem::exists(destination))
        return notRestored(alreadyExists);
    // A link is made to lead where it led, whatever folder it is restored into.
    if (const std::optional<QString> keptText = storedLinkTarget(stored)) {
        auto made = RestoredCopy::link(entry, *keptText, destination, m_index.load());
        if (!made) {
            if (const auto* platform = made.error().platformError(); platform && platform->code == EEXIST)
                return notRestored(alreadyExists);
            return notRestored(made.error().description());
        }
        return made;
    }
    if (auto copied = PrivateFileCopy::copy(stored, destination); !copied) {
        // Something appeared there after the check: the copy refused to replace it.
        if (const auto* platform = copied.error().platformError(); platform && platform->code == EEXIST)
            return notRestored(alreadyExists);
        return notRestored(copied.error().description());
    }
    // The copy was made private; it gets back the permissions the file had (an entry archived
    // before they were recorded stays private).
    struct stat status {};
    const QByteArray encoded = PathBytes::encode(destination);
    if (entry.mode && ::lstat(encoded.constData(), &status) == 0 && !S_ISLNK(status.st_mode)
        && ::chmod(encoded.constData(), mode_t(*entry.mode & 0777)) != 0) {
        const int error = errno;
        (void)FileItem::remove(destination);
        return notRestored(FileItem::failure(QStringLiteral("Could not set the permissions of"), destination, error).description());
    }
    return RestoredCopy{};
}

Result<QString> RecoveryVaultService::resolvedVaultDirectory() const
{
    if (!FileItem::exists(m_vaultDirectory)) {
        if (auto parent = ApplicationSupport::ensureDirectory(m_applicationDirectory); !parent)
            return Unexpected(parent.error());
        if (auto made = FileItem::makePrivateFolders(m_applicationDirectory, m_vaultDirectory); !made)
            return Unexpected(made.error());
    }
    const auto resolved = RealPath::of(m_vaultDirectory);
    if (!resolved)
        return Unexpected(FileItem::failure(QStringLiteral("Could not open the folder"), m_vaultDirectory, errno));
    return *resolved;
}

Result<void> RecoveryVaultService::verifySpace(qint64 bytes) const
{
    const auto snapshot = m_capacity->snapshot(nearestExistingFolder(m_applicationDirectory));
    if (!snapshot || snapshot->availableCapacity <= 0)
        return {};
    const qint64 available = snapshot->availableCapacity;
    const qint64 required = saturatingSum(bytes, bytes);
    if (required >= available)
        return Unexpected(TallowmereError::insufficientTemporaryStorage(required, available));
    return {};
}
