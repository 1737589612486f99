// Recovery Vault: copies files, folders and links exclusively, and removes a copy that failed.
#include "Services/RecoveryVault/PrivateFileCopy.h"

#include "Services/RecoveryVault/FileItem.h"
#include "Shared/Foundation/PathBytes.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <vector>

namespace {

// Owner read and write, the mode of every copied file.
constexpr mode_t privateFileMode = 0600;
// Owner only, the mode of every copied folder.
constexpr mode_t privateFolderMode = 0700;

QByteArray encoded(const QString& path) { return PathBytes::encode(path); }

// Gives "Could not copy <source> to <destination>: <reason>".
Failure copyFailure(const QString& source, const QString& destination, int error)
{
    return FileItem::failure(QStringLiteral("Could not copy %1 to").arg(source), destination, error);
}

// Carries EINVAL, so callers still find a platform error code on it.
Failure notCopyable(const QString& source)
{
    return PlatformError::fileSystem(QStringLiteral("Could not copy %1: it is not a file, folder or link.").arg(source), EINVAL);
}

// Owns one file descriptor, where a negative value means none. It closes at scope end unless
// close() already ran.
class Descriptor {
public:
    explicit Descriptor(int value) : m_value(value) {}
    ~Descriptor()
    {
        if (m_value >= 0)
            ::close(m_value);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_value; }
    bool isOpen() const { return m_value >= 0; }
    // Closes now, reporting the error a delayed write may only show at this point.
    int close()
    {
        const int result = ::close(m_value);
        m_value = -1;
        // m_value is cleared first, so the destructor never closes the descriptor twice. errno is
        // returned instead of -1, so it can go straight to copyFailure.
        return result == 0 ? 0 : errno;
    }

private:
    int m_value;
};

// Loops because write may take fewer bytes than asked. For example, 65536 asked and 40000 written
// leaves 25536 for the next call. Returns 0 or the errno.
int writeAll(int descriptor, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(size));
        if (written < 0) {
            // Interrupted before writing anything: retry the same bytes.
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

// Copies one regular file; `created` tells whether `destination` was made by this call.
Result<void> copyFile(const QString& source, const QString& destination, bool& created)
{
    // Non-blocking, so a pipe swapped in after the check cannot hang the copy; fstat below
    // refuses it.
    Descriptor input(::open(encoded(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // O_NOFOLLOW makes the open fail on a link, so a link swapped in after the caller's lstat is
    // never read through.
    if (!input.isOpen())
        return std::unexpected(copyFailure(source, destination, errno));
    struct stat status {};
    // fstat on the open descriptor checks what was actually opened, not what the path names now.
    if (::fstat(input.get(), &status) != 0)
        return std::unexpected(copyFailure(source, destination, errno));
    if (!S_ISREG(status.st_mode))
        return std::unexpected(notCopyable(source));

    // O_CREAT with O_EXCL fails with EEXIST if anything is at `destination`, a dangling link
    // included. The restore code turns that EEXIST into "already exists".
    Descriptor output(::open(encoded(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode));
    if (!output.isOpen())
        return std::unexpected(copyFailure(source, destination, errno));
    // Set only after the exclusive create succeeds, so cleanup removes only what this call made.
    created = true;
    // The umask may have taken bits away; the copy is exactly owner read and write.
    if (::fchmod(output.get(), privateFileMode) != 0)
        return std::unexpected(copyFailure(source, destination, errno));

    // Reads in 64 KiB chunks until read returns 0 at end of file.
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t count = ::read(input.get(), buffer.data(), buffer.size());
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(copyFailure(source, destination, errno));
        }
        if (const int error = writeAll(output.get(), buffer.data(), count); error != 0)
            return std::unexpected(copyFailure(source, destination, error));
    }
    // The source's access and modification times are set after the last write, because writing
    // would otherwise move the modification time.
    const std::array<timespec, 2> times{status.st_atim, status.st_mtim};
    ::futimens(output.get(), times.data());
    // Close errors are reported, since a delayed write failure may surface only at close.
    if (const int error = output.close(); error != 0)
        return std::unexpected(copyFailure(source, destination, error));
    return {};
}

// Declared ahead because copyFolder and copyItem call each other.
Result<void> copyItem(const QString& source, const QString& destination, bool isTopLevel, bool& created);

Result<void> copyFolder(const QString& source, const QString& destination, const struct stat& status, bool& created)
{
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(encoded(source).constData()), ::closedir);
    if (!folder)
        return std::unexpected(copyFailure(source, destination, errno));
    // mkdir fails on anything already there, so the folder is created exclusively, like the file
    // above.
    if (::mkdir(encoded(destination).constData(), privateFolderMode) != 0)
        return std::unexpected(copyFailure(source, destination, errno));
    created = true;
    // The umask may have removed bits at mkdir; chmod sets exactly 0700.
    if (::chmod(encoded(destination).constData(), privateFolderMode) != 0)
        return std::unexpected(copyFailure(source, destination, errno));

    std::vector<QString> names;
    // errno is cleared before each readdir, so a null return at the end of the listing can be told
    // apart from a read error.
    errno = 0;
    while (const dirent* child = ::readdir(folder.get())) {
        const QString name = PathBytes::decode(child->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        return std::unexpected(copyFailure(source, destination, errno));

    // Children are copied only after the whole listing is read. Their own `created` flags are not
    // needed, because removing the top destination removes everything under it.
    for (const QString& name : names) {
        bool childCreated = false;
        // isTopLevel is false, so a pipe, socket or device inside the folder is skipped rather
        // than failing.
        const auto copied = copyItem(source + QLatin1Char('/') + name, destination + QLatin1Char('/') + name, false, childCreated);
        if (!copied)
            return copied;
    }
    // The folder's times are set last, after adding children has changed its modification time.
    const std::array<timespec, 2> times{status.st_atim, status.st_mtim};
    ::utimensat(AT_FDCWD, encoded(destination).constData(), times.data(), 0);
    return {};
}

Result<void> copyLink(const QString& source, const QString& destination, bool& created)
{
    // readlink writes no terminator. A length equal to the buffer size may mean the text was cut,
    // so it is refused as too long.
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = ::readlink(encoded(source).constData(), target.data(), target.size());
    if (length < 0)
        return std::unexpected(copyFailure(source, destination, errno));
    if (static_cast<size_t>(length) >= target.size())
        return std::unexpected(copyFailure(source, destination, ENAMETOOLONG));
    target[static_cast<size_t>(length)] = '\0';
    // symlink also fails with EEXIST if anything is at `destination`, keeping the copy exclusive.
    if (::symlink(target.data(), encoded(destination).constData()) != 0)
        return std::unexpected(copyFailure(source, destination, errno));
    created = true;
    return {};
}

Result<void> copyItem(const QString& source, const QString& destination, bool isTopLevel, bool& created)
{
    // lstat, so a link is dispatched to copyLink and never followed.
    struct stat status {};
    if (::lstat(encoded(source).constData(), &status) != 0)
        return std::unexpected(copyFailure(source, destination, errno));
    if (S_ISREG(status.st_mode))
        return copyFile(source, destination, created);
    if (S_ISDIR(status.st_mode))
        return copyFolder(source, destination, status, created);
    if (S_ISLNK(status.st_mode))
        return copyLink(source, destination, created);
    // Only the item asked for fails when it is not copyable. One met inside a folder returns
    // success with nothing created.
    if (isTopLevel)
        return std::unexpected(notCopyable(source));
    return {};
}

} // namespace

namespace PrivateFileCopy {

Result<void> copy(const QString& source, const QString& destination)
{
    // Becomes true once the top-level destination exists, even if a child fails later.
    bool created = false;
    auto copied = copyItem(source, destination, true, created);
    // Removes the destination only when this call created it, so something already present that
    // caused EEXIST is never deleted. The removal's own result is ignored.
    if (!copied && created)
        (void)FileItem::remove(destination);
    return copied;
}

} // namespace PrivateFileCopy
