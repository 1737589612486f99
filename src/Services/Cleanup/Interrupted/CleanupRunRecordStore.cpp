// Interrupted runs: saves and drops records; writes snapshots privately, whole or not at all.
#include "Services/Cleanup/Interrupted/CleanupRunRecordStore.h"

#include "Services/RecoveryVault/FileItem.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Logging/Log.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

const QString snapshotSuffix = QStringLiteral(".index");
const QString entriesSuffix = QStringLiteral(".entries");

JsonDocumentCoding<std::vector<CleanupRunRecord>> recordListCoding()
{
    return jsonListCoding<CleanupRunRecord>([](const CleanupRunRecord& record) { return toJson(record); },
                                            [](const QJsonObject& object) { return cleanupRunRecordFromJson(object); });
}

// Written under a temporary name, created exclusively and private from the start, then renamed:
// a snapshot file is whole or absent.
Result<void> writePrivately(const QString& path, const QByteArray& bytes)
{
    const QString partial = path + QStringLiteral(".partial");
    const QByteArray partialNative = PathBytes::encode(partial);
    ::unlink(partialNative.constData());
    // O_EXCL with O_NOFOLLOW fails if the name already exists, even as a symlink, which is why any
    // leftover partial is unlinked just before. Mode 0600 is set at creation, so the file is never
    // readable by others, not even briefly.
    const int descriptor = ::open(partialNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return std::unexpected(FileItem::failure(QStringLiteral("Could not write"), path, errno));
    int error = 0;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // Handles short writes by advancing `data` and `left` by what each call wrote. EINTR retries
    // without moving forward. Any other errno ends the loop with that error kept.
    while (left > 0 && error == 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        data += written;
        left -= written;
    }
    // The bytes are synced before the rename, so the final name never points at a file whose
    // contents are still only in memory. A close error counts only if nothing failed earlier, so
    // the first error is the one reported.
    if (error == 0 && ::fsync(descriptor) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    // The rename happens only when all writing succeeded. It replaces any file already at `path`,
    // so a record's later snapshot takes the place of its earlier one.
    if (error == 0 && ::rename(partialNative.constData(), PathBytes::encode(path).constData()) != 0)
        error = errno;
    // On any failure the partial file is deleted and the target is left as it was, so a caller
    // sees either the old whole file or the new one.
    if (error != 0) {
        ::unlink(partialNative.constData());
        return std::unexpected(FileItem::failure(QStringLiteral("Could not write"), path, error));
    }
    return {};
}

} // namespace

CleanupRunRecordStore::CleanupRunRecordStore(JsonFileStoreOptions options)
    : m_store(QString::fromLatin1(fileName), {}, recordListCoding(), std::move(options))
{
}

// The folder sits beside the JSON file: a store at "<dir>/cleanup-runs.json" gives "<dir>/Cleanup
// runs".
QString CleanupRunRecordStore::snapshotFolder() const
{
    return FilePath::appending(QFileInfo(m_store.filePath()).path(), QString::fromLatin1(snapshotFolderName));
}

Result<void> CleanupRunRecordStore::save(const CleanupRunRecord& record)
{
    // Inside one mutate step, a record with a known id is replaced where it stands, keeping the
    // list in the order runs began. A new id is appended at the end.
    const auto saved = m_store.mutate([&](std::vector<CleanupRunRecord>& records) {
        for (CleanupRunRecord& kept : records) {
            if (kept.id == record.id) {
                kept = record;
                return;
            }
        }
        records.push_back(record);
    });
    if (!saved)
        return std::unexpected(saved.error());
    return {};
}

Result<void> CleanupRunRecordStore::remove(const QUuid& id)
{
    // Names are gathered inside the mutation but deleted only after the shortened list is saved.
    // If the save fails, no file is deleted, and the records still on disk still name their files.
    QStringList keptFiles;
    const auto saved = m_store.mutate([&](std::vector<CleanupRunRecord>& records) {
        for (const CleanupRunRecord& kept : records) {
            if (kept.id != id)
                continue;
            // Every record with the id adds its files. A name listed twice is kept once, so it is
            // unlinked once.
            for (const std::optional<QString>& file : {kept.indexSnapshotFile, kept.entriesBeforeRemovalFile})
                if (file && !keptFiles.contains(*file))
                    keptFiles << *file;
        }
        std::erase_if(records, [&](const CleanupRunRecord& kept) { return kept.id == id; });
    });
    if (!saved)
        return std::unexpected(saved.error());
    for (const QString& file : std::as_const(keptFiles))
        dropKeptFile(file);
    return {};
}

// A missing file (ENOENT) is not warned about, so dropping the same name twice is quiet. A name
// `keptFilePath` rejects deletes nothing and logs nothing.
void CleanupRunRecordStore::dropKeptFile(const QString& name)
{
    const auto path = keptFilePath(name);
    if (path && ::unlink(PathBytes::encode(*path).constData()) != 0 && errno != ENOENT)
        qCWarning(Log::cleanup).noquote() << QStringLiteral("Could not delete %1, kept beside a cleanup's record").arg(*path);
}

std::vector<CleanupRunRecord> CleanupRunRecordStore::records()
{
    return m_store.load();
}

Result<QString> CleanupRunRecordStore::keepFile(const CleanupRunRecord& record, const QString& suffix, const QByteArray& bytes)
{
    // The store's own folder (`base`) is made first, then the private snapshot folder inside it.
    const QString folder = snapshotFolder();
    const QString base = QFileInfo(folder).path();
    if (auto made = ApplicationSupport::ensureDirectory(base); !made)
        return std::unexpected(made.error());
    if (auto made = FileItem::makePrivateFolders(base, folder); !made)
        return std::unexpected(made.error());
    // The name is the record's id plus the suffix, for example "<id>.index". Keeping again for the
    // same record writes over the earlier file.
    const QString name = Json::uuidString(record.id) + suffix;
    if (auto written = writePrivately(FilePath::appending(folder, name), bytes); !written)
        return std::unexpected(written.error());
    return name;
}

// For example, "<id>.entries" resolves inside the folder, while "../x" (has '/') and ".index"
// (leading '.') are refused.
Result<QString> CleanupRunRecordStore::keptFilePath(const QString& name) const
{
    // Only a plain name inside the folder: the record is a file on disk.
    if (name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return std::unexpected(Failure(PlatformError::fileSystem(QStringLiteral("The kept file name %1 is not valid.").arg(name))));
    return FilePath::appending(snapshotFolder(), name);
}

Result<QByteArray> CleanupRunRecordStore::readKept(const QString& name, const QString& what) const
{
    const auto path = keptFilePath(name);
    if (!path)
        return std::unexpected(path.error());
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(Failure(
            PlatformError::fileSystem(QStringLiteral("Could not read %1 %2: %3").arg(what, *path, file.errorString()))));
    return file.readAll();
}

Result<void> CleanupRunRecordStore::keepIndexSnapshot(CleanupRunRecord& record, const IndexSnapshot& snapshot)
{
    // The path and mode are noted even when there are no bytes. The old file name is cleared
    // first, so a failed write leaves no stale name in the record.
    record.indexPath = snapshot.path();
    record.indexMode = snapshot.mode();
    record.indexSnapshotFile.reset();
    if (!snapshot.bytes())
        return {};
    const auto name = keepFile(record, snapshotSuffix, *snapshot.bytes());
    if (!name)
        return std::unexpected(name.error());
    record.indexSnapshotFile = *name;
    return {};
}

Result<void> CleanupRunRecordStore::keepEntriesBeforeRemoval(CleanupRunRecord& record, const WorktreeEntryStates& entries)
{
    // The digest is noted so that `entriesBeforeRemoval` can check the read-back file against it.
    record.entriesBeforeRemoval = entries.digest();
    record.entriesBeforeRemovalFile.reset();
    const auto name = keepFile(record, entriesSuffix, entries.encoded());
    if (!name)
        return std::unexpected(name.error());
    record.entriesBeforeRemovalFile = *name;
    return {};
}

Result<std::optional<WorktreeEntryStates>> CleanupRunRecordStore::entriesBeforeRemoval(const CleanupRunRecord& record) const
{
    if (!record.entriesBeforeRemovalFile)
        return std::optional<WorktreeEntryStates>{};
    const auto bytes = readKept(*record.entriesBeforeRemovalFile, QStringLiteral("the worktree's entries"));
    if (!bytes)
        return std::unexpected(bytes.error());
    const auto entries = WorktreeEntryStates::decoded(*bytes);
    // Bytes that do not decode and bytes that decode to a different digest fail alike, so changed
    // or mismatched files are never returned as the run's entries.
    if (!entries || entries->digest() != record.entriesBeforeRemoval)
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("The worktree's entries %1 are not those the record notes.").arg(*record.entriesBeforeRemovalFile))));
    return std::optional<WorktreeEntryStates>(*entries);
}

Result<std::optional<IndexSnapshot>> CleanupRunRecordStore::indexSnapshot(const CleanupRunRecord& record) const
{
    if (!record.indexPath)
        return std::optional<IndexSnapshot>{};
    // A path with no kept file gives a snapshot without bytes, which stands for an index that was
    // absent when the run kept it.
    if (!record.indexSnapshotFile)
        return std::optional<IndexSnapshot>(IndexSnapshot::of(*record.indexPath, std::nullopt, static_cast<unsigned>(record.indexMode)));
    const auto bytes = readKept(*record.indexSnapshotFile, QStringLiteral("the index snapshot"));
    if (!bytes)
        return std::unexpected(bytes.error());
    return std::optional<IndexSnapshot>(IndexSnapshot::of(*record.indexPath, *bytes, static_cast<unsigned>(record.indexMode)));
}
