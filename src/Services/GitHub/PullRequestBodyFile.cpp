#include "Services/GitHub/PullRequestBodyFile.h"

#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/Json.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

Failure writeError(const QString& path, int error)
{
    return PlatformError::fileSystem(
        QStringLiteral("The pull request text could not be written to %1: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(error))),
        error);
}

bool writeAll(int fd, const QByteArray& data)
{
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t count = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += count;
    }
    return true;
}

} // namespace

Result<PullRequestBodyFile> PullRequestBodyFile::write(const QString& body, const QString& folder)
{
    // The temporary folder is reported empty when it does not exist; the file must not land in
    // the working folder or the file-system root instead.
    if (folder.isEmpty())
        return std::unexpected(writeError(QStringLiteral("the temporary folder"), ENOENT));
    const QString name = QStringLiteral("tallowmere-pr-") + Json::uuidString(QUuid::createUuid());
    const QString path = FilePath::appending(folder, name + QStringLiteral(".md"));
    // Written under a name of its own first, so the final name never shows a partial body. Both
    // names are fresh and made exclusively: nothing of anyone else's is opened or replaced.
    const QString partial = FilePath::appending(folder, name + QStringLiteral(".partial"));
    const QByteArray partialName = QFile::encodeName(partial);

    const int fd = ::open(partialName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected(writeError(path, errno));
    const bool written = writeAll(fd, body.toUtf8());
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        const int error = written ? errno : writeErrno;
        ::unlink(partialName.constData());
        return std::unexpected(writeError(path, error));
    }
    if (::renameat2(AT_FDCWD, partialName.constData(), AT_FDCWD, QFile::encodeName(path).constData(),
                    RENAME_NOREPLACE) != 0) {
        const int error = errno;
        ::unlink(partialName.constData());
        return std::unexpected(writeError(path, error));
    }
    return PullRequestBodyFile(path);
}

PullRequestBodyFile::PullRequestBodyFile(PullRequestBodyFile&& other) noexcept : m_path(std::exchange(other.m_path, {}))
{
}

PullRequestBodyFile& PullRequestBodyFile::operator=(PullRequestBodyFile&& other) noexcept
{
    if (this != &other) {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

PullRequestBodyFile::~PullRequestBodyFile()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}
