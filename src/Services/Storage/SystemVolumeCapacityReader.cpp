/*
 * Reads a volume's capacity with statvfs and turns block counts into saturated byte figures.
 * QStorageInfo then gives the mount root and label that name the volume, and the injected clock
 * stamps the snapshot. A failed statvfs returns a file-system failure carrying errno and its text.
 */
#include "Services/Storage/SystemVolumeCapacityReader.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace {

// Block counts times block size; a figure beyond the 64-bit range saturates.
qint64 byteCount(unsigned long long blocks, unsigned long long blockSize)
{
    unsigned long long bytes = 0;
    // An overflowing product and a product above the qint64 maximum both give that maximum.
    if (__builtin_mul_overflow(blocks, blockSize, &bytes) || bytes > static_cast<unsigned long long>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(bytes);
}

} // namespace

QString SystemVolumeCapacityReader::volumeDisplayName(const QString& label, const QString& mountPoint)
{
    // A label of only whitespace counts as none; any other label is returned untrimmed.
    return label.trimmed().isEmpty() ? mountPoint : label;
}

SystemVolumeCapacityReader::SystemVolumeCapacityReader(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}

Result<StorageSnapshot> SystemVolumeCapacityReader::snapshot(const QString& path)
{
    struct statvfs figures {};
    if (::statvfs(QFile::encodeName(path).constData(), &figures) != 0) {
        // errno is saved at once, before the calls that build the message can change it.
        const int error = errno;
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("Could not read the capacity of the volume holding %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))),
            error)));
    }
    // Older file systems leave the fragment size at 0; the block size then counts.
    const unsigned long long blockSize = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;

    const QStorageInfo mount(path);
    // When no valid mount is found, the cleaned path itself is used as the root.
    const QString root = mount.isValid() && !mount.rootPath().isEmpty() ? mount.rootPath() : QDir::cleanPath(path);

    return StorageSnapshot{
        .volumePath = root,
        .volumeName = volumeDisplayName(mount.isValid() ? mount.name() : QString(), root),
        .totalCapacity = byteCount(figures.f_blocks, blockSize),
        .availableCapacity = byteCount(figures.f_bavail, blockSize),
        .measuredAt = m_clock->now(),
    };
}
