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
    const int descriptor = ::open(partialNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return std::unexpected(FileItem::failure(QStringLiteral("Could not write"), path, errno));
    int error = 0;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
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
    if (error == 0 && ::fsync(descriptor) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(partialNative.constData(), PathBytes::encode(path).constData()) != 0)
        error = errno;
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

QString CleanupRunRecordStore::snapshotFolder() const
{
    return FilePath::appending(QFileInfo(m_store.filePath()).path(), QString::fromLatin1(snapshotFolderName));
}

Result<void> CleanupRunRecordStore::save(const CleanupRunRecord& record)
{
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
    std::optional<QString> snapshot;
    const auto saved = m_store.mutate([&](std::vector<CleanupRunRecord>& records) {
        for (const CleanupRunRecord& kept : records)
            if (kept.id == id && kept.indexSnapshotFile)
                snapshot = kept.indexSnapshotFile;
        std::erase_if(records, [&](const CleanupRunRecord& kept) { return kept.id == id; });
    });
    if (!saved)
        return std::unexpected(saved.error());
    if (snapshot && ::unlink(PathBytes::encode(FilePath::appending(snapshotFolder(), *snapshot)).constData()) != 0
        && errno != ENOENT)
        qCWarning(Log::cleanup).noquote() << QStringLiteral("Could not delete the index snapshot %1 of a finished cleanup").arg(*snapshot);
    return {};
}

std::vector<CleanupRunRecord> CleanupRunRecordStore::records()
{
    return m_store.load();
}

Result<void> CleanupRunRecordStore::keepIndexSnapshot(CleanupRunRecord& record, const IndexSnapshot& snapshot)
{
    record.indexPath = snapshot.path();
    record.indexMode = snapshot.mode();
    record.indexSnapshotFile.reset();
    if (!snapshot.bytes())
        return {};
    const QString folder = snapshotFolder();
    const QString base = QFileInfo(folder).path();
    if (auto made = ApplicationSupport::ensureDirectory(base); !made)
        return std::unexpected(made.error());
    if (auto made = FileItem::makePrivateFolders(base, folder); !made)
        return std::unexpected(made.error());
    const QString name = Json::uuidString(record.id) + snapshotSuffix;
    if (auto written = writePrivately(FilePath::appending(folder, name), *snapshot.bytes()); !written)
        return written;
    record.indexSnapshotFile = name;
    return {};
}

Result<std::optional<IndexSnapshot>> CleanupRunRecordStore::indexSnapshot(const CleanupRunRecord& record) const
{
    if (!record.indexPath)
        return std::optional<IndexSnapshot>{};
    if (!record.indexSnapshotFile)
        return std::optional<IndexSnapshot>(IndexSnapshot::of(*record.indexPath, std::nullopt, static_cast<unsigned>(record.indexMode)));
    // Only a plain name inside the folder: the record is a file on disk.
    if (record.indexSnapshotFile->contains(QLatin1Char('/')) || record.indexSnapshotFile->startsWith(QLatin1Char('.')))
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("The index snapshot name %1 is not valid.").arg(*record.indexSnapshotFile))));
    const QString path = FilePath::appending(snapshotFolder(), *record.indexSnapshotFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("Could not read the index snapshot %1: %2").arg(path, file.errorString()))));
    return std::optional<IndexSnapshot>(IndexSnapshot::of(*record.indexPath, file.readAll(), static_cast<unsigned>(record.indexMode)));
}
