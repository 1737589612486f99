// Put-back: reads the index file git names and writes it back through "index.lock".
#include "Services/Cleanup/PutBack/IndexSnapshot.h"

#include "Services/Cleanup/PutBack/IndexFileChecksum.h"
#include "Services/RecoveryVault/FileItem.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The bound on the `rev-parse` that names the index file.
constexpr Seconds queryTimeout = 20s;
// How long a restore waits for another program's "index.lock" to go, as git's own commands come
// and go in a moment.
constexpr auto lockPatience = 3s;
// With a 3 s patience this allows about sixty tries at creating the lock.
constexpr auto lockPoll = 50ms;

// The file's bytes and permission bits, or nothing when it cannot be read.
std::optional<std::pair<QByteArray, unsigned>> readFile(const QByteArray& native)
{
    // O_CLOEXEC keeps the descriptor out of any program started meanwhile.
    const int descriptor = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    QByteArray bytes;
    // A failed `fstat` leaves `read` false, so the loop is skipped and the function returns
    // nothing.
    bool read = ::fstat(descriptor, &status) == 0;
    char buffer[1 << 16];
    while (read) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count == 0)
            break;
        // A read interrupted by a signal is retried, not taken as failure.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            read = false;
        else
            bytes.append(buffer, count);
    }
    ::close(descriptor);
    if (!read)
        return std::nullopt;
    // The 07777 mask drops the file-type bits and keeps the permission, setuid, setgid and sticky
    // bits, the same bits `fchmod` sets back.
    return std::pair{bytes, static_cast<unsigned>(status.st_mode & 07777)};
}

// Returns 0 once every byte is written, or the errno of the first failing write. It loops because
// `write` may take only part of the buffer: 100 bytes can go as 60, then 40.
int writeAll(int descriptor, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

} // namespace

Result<QString> IndexSnapshot::location(const GitCommandRunner& git, const QString& worktree)
{
    const auto located = git.runChecked({QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("index")},
                                        worktree, queryTimeout);
    if (!located)
        return std::unexpected(located.error());
    // Git ends its output with a newline, which would otherwise become part of the path.
    QByteArray output = located->standardOutput;
    while (output.endsWith('\n'))
        output.chop(1);
    const QString reported = PathBytes::decode(output);
    // An empty answer would give no file to read or to write back.
    if (reported.isEmpty())
        return std::unexpected(Failure(TallowmereError::repositoryUnreadable(worktree, QStringLiteral("Git named no index file for it."))));
    // Relative to the folder git ran in, as for the main worktree (".git/index").
    return reported.startsWith(QLatin1Char('/')) ? reported : FilePath::appending(worktree, reported);
}

// A missing index file (ENOENT) is no failure: the snapshot keeps the path with `m_bytes` absent
// and the default mode 0644. Any other open or read error fails the whole take.
Result<IndexSnapshot> IndexSnapshot::take(const GitCommandRunner& git, const QString& worktree)
{
    auto located = location(git, worktree);
    if (!located)
        return std::unexpected(located.error());
    IndexSnapshot snapshot;
    snapshot.m_path = std::move(*located);
    const QByteArray native = PathBytes::encode(snapshot.m_path);

    const int descriptor = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT)
            return snapshot;
        return std::unexpected(FileItem::failure(QStringLiteral("Could not read"), snapshot.m_path, errno));
    }
    struct stat status {};
    QByteArray bytes;
    int error = ::fstat(descriptor, &status) == 0 ? 0 : errno;
    if (error == 0) {
        // The mode is kept so that `restore` can give the file its former permissions.
        snapshot.m_mode = status.st_mode & 07777;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
            if (count == 0)
                break;
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            bytes.append(buffer, count);
        }
    }
    ::close(descriptor);
    if (error != 0)
        return std::unexpected(FileItem::failure(QStringLiteral("Could not read"), snapshot.m_path, error));
    // The bytes are stored only after a complete read, so a partial read never passes for the
    // index.
    snapshot.m_bytes = std::move(bytes);
    return snapshot;
}

// Masks `mode` as `take` does, so a snapshot read back compares equal in `restore`.
IndexSnapshot IndexSnapshot::of(QString path, std::optional<QByteArray> bytes, unsigned mode)
{
    IndexSnapshot snapshot;
    snapshot.m_path = std::move(path);
    snapshot.m_bytes = std::move(bytes);
    snapshot.m_mode = mode & 07777;
    return snapshot;
}

QString IndexSnapshot::damagedText(const QString& path)
{
    return QStringLiteral("Did not restore %1: the kept copy is damaged (its checksum does not match its content)").arg(path);
}

Result<void> IndexSnapshot::restore() const
{
    const QByteArray native = PathBytes::encode(m_path);
    // A snapshot of no index removes the file; an index that is already gone counts as success.
    if (!m_bytes) {
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            return std::unexpected(FileItem::failure(QStringLiteral("Could not restore"), m_path, errno));
        return {};
    }

    // An index that already holds these bytes needs no write, which a full disk could refuse.
    if (const auto current = readFile(native); current && current->first == *m_bytes && current->second == m_mode)
        return {};
    // Git does not check the checksum when it reads an index: a damaged copy would pass for the
    // user's index.
    if (IndexFileChecksum::of(*m_bytes) == IndexFileChecksum::Verdict::damaged)
        return std::unexpected(Failure(PlatformError::fileSystem(damagedText(m_path))));

    const QString lockPath = m_path + QStringLiteral(".lock");
    const QByteArray lockNative = PathBytes::encode(lockPath);
    // A monotonic clock, so a change to the wall clock neither stretches nor cuts the wait.
    const auto giveUp = std::chrono::steady_clock::now() + lockPatience;
    int descriptor = -1;
    for (;;) {
        // O_EXCL fails when the lock already exists, so an existing lock is never truncated.
        // O_NOFOLLOW refuses a symbolic link at the lock path. The 0600 is replaced by `fchmod`
        // below.
        descriptor = ::open(lockNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Stops on success, on any error but EEXIST, or past the deadline. The open's errno is
        // still set when the failure below reads it.
        if (descriptor >= 0 || errno != EEXIST || std::chrono::steady_clock::now() >= giveUp)
            break;
        std::this_thread::sleep_for(lockPoll);
    }
    if (descriptor < 0)
        return std::unexpected(FileItem::failure(QStringLiteral("Could not restore"), m_path, errno));
    int error = writeAll(descriptor, *m_bytes);
    // `fchmod` sets exactly the kept mode, which the creation mode, narrowed by the umask, might
    // not.
    if (error == 0 && ::fchmod(descriptor, static_cast<mode_t>(m_mode)) != 0)
        error = errno;
    // Flushing before the rename keeps the renamed file from ever naming content that is not yet
    // on disk.
    if (error == 0 && ::fsync(descriptor) != 0)
        error = errno;
    // A failing close is reported only when nothing failed before it, so the first error wins.
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    // The lock lies in the same folder as the index, so the rename replaces the index in one step
    // and a reader sees either the old file or the new one.
    if (error == 0 && ::rename(lockNative.constData(), native.constData()) != 0)
        error = errno;
    // On any failure the lock file is removed, so it does not hold git's own commands off the
    // index.
    if (error != 0) {
        ::unlink(lockNative.constData());
        return std::unexpected(FileItem::failure(QStringLiteral("Could not restore"), m_path, error));
    }
    return {};
}
