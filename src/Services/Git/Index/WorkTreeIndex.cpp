// Git index: follows ".git" and "commondir", checks owners and config, then reads the paths.
#include "Services/Git/Index/WorkTreeIndex.h"

#include "Services/Git/Index/GitIndexReader.h"
#include "Services/Git/Index/IndexListingConditions.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Reason = std::unexpected<QString>;

// Read limits handed to readFile: 64 KiB for HEAD and pointer files, 1 MiB for config, 1 GiB (1 <<
// 30 bytes) for the index; a larger file is refused like an unreadable one.
constexpr qint64 MaximumSmallFileBytes = 64 * 1024;
constexpr qint64 MaximumConfigBytes = 1024 * 1024;
constexpr qint64 MaximumIndexBytes = qint64(1) << 30;

// The user git compares owners with: the effective one, or the one sudo ran the program for.
std::optional<uid_t> expectedOwner()
{
    const uid_t effective = ::geteuid();
    // Root with SUDO_UID set gives no owner, and entryPaths then refuses rather than pick one of
    // the two users.
    if (effective == 0 && std::getenv("SUDO_UID"))
        return std::nullopt;
    return effective;
}

std::optional<struct stat> statusOf(const QString& path, bool followLink)
{
    struct stat status {};
    const QByteArray encoded = PathBytes::encode(path);
    // Any failure gives nullopt; errno is not looked at, so a missing path and an unreadable one
    // are treated alike.
    if ((followLink ? ::stat(encoded.constData(), &status) : ::lstat(encoded.constData(), &status)) != 0)
        return std::nullopt;
    return status;
}

bool isOwnedFolder(const QString& path, uid_t owner)
{
    // lstat is used, so a link to a folder is not an owned folder.
    const auto status = statusOf(path, false);
    return status && S_ISDIR(status->st_mode) && status->st_uid == owner;
}

// The whole of a regular file (never through a link at its own name), at most `limit` bytes.
std::optional<QByteArray> readFile(const QString& path, qint64 limit, std::optional<uid_t> owner = std::nullopt)
{
    const int descriptor = ::open(PathBytes::encode(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    std::optional<QByteArray> contents;
    struct stat status {};
    // The owner test is optional: HEAD, commondir and config are read for anyone, the .git file
    // and the index only for `owner`.
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= limit
        && (!owner || status.st_uid == *owner)) {
        // The buffer is sized from fstat; the loop retries EINTR and ends early on an error or an
        // early end of file, leaving `done` short.
        QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t count = ::read(descriptor, bytes.data() + done, size_t(bytes.size() - done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            done += count;
        }
        // A file that changed size while read is not taken.
        char extra = 0;
        // One more byte must read as end of file: a file that grew since fstat returns 1 here and
        // is not taken.
        if (done == bytes.size() && ::read(descriptor, &extra, 1) == 0)
            contents = std::move(bytes);
    }
    ::close(descriptor);
    return contents;
}

QByteArray withoutLineEnds(QByteArray text)
{
    // Strips every trailing CR and LF, so "gitdir: ../x\r\n" gives "../x" once the prefix is cut.
    while (!text.isEmpty() && (text.back() == '\n' || text.back() == '\r'))
        text.chop(1);
    return text;
}

// A path written in one of git's pointer files, relative to `base` unless absolute, with every
// link resolved; empty when it names nothing.
QString resolvedPointer(const QByteArray& written, const QString& base)
{
    // A NUL or an inner newline can't be part of a path git wrote here, so such text names
    // nothing.
    if (written.isEmpty() || written.contains('\0') || written.contains('\n'))
        return {};
    const QString path = PathBytes::decode(written);
    if (!PathBytes::namedExactlyByQt(path))
        return {};
    // canonicalFilePath resolves links, "." and ".." and is empty for a path that doesn't exist;
    // "../main/.git" from base "/w/feature" gives "/w/main/.git" when it exists.
    return QFileInfo(path.startsWith(QLatin1Char('/')) ? path : FilePath::appending(base, path)).canonicalFilePath();
}

// Git's own test for a Git directory: a HEAD that names a ref or holds an object name, and the
// shared objects and refs folders.
bool isGitDirectory(const QString& gitDirectory, const QString& commonDirectory)
{
    const auto head = readFile(FilePath::appending(gitDirectory, QStringLiteral("HEAD")), MaximumSmallFileBytes);
    if (!head)
        return false;
    bool validHead = false;
    if (head->startsWith("ref:")) {
        qsizetype start = 4;
        // Whitespace after "ref:" is skipped, so "ref: refs/heads/main" passes.
        while (start < head->size() && std::isspace(static_cast<unsigned char>(head->at(start))))
            ++start;
        validHead = head->mid(start).startsWith("refs/");
    } else {
        // Only the first 40 characters are checked for hex digits.
        validHead = head->size() >= 40
            && std::all_of(head->cbegin(), head->cbegin() + 40, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    }
    if (!validHead)
        return false;
    for (const QString& name : {QStringLiteral("objects"), QStringLiteral("refs")}) {
        const QString folder = FilePath::appending(commonDirectory, name);
        const auto status = statusOf(folder, true);
        // These folders are looked up in the common directory through links, and must be
        // searchable (X_OK).
        if (!status || !S_ISDIR(status->st_mode) || ::access(PathBytes::encode(folder).constData(), X_OK) != 0)
            return false;
    }
    return true;
}

} // namespace

std::expected<QList<QByteArray>, QString> WorkTreeIndex::entryPaths(const QString& top)
{
    const auto owner = expectedOwner();
    if (!owner)
        return Reason(QStringLiteral("running as root for another user"));
    if (!isOwnedFolder(top, *owner))
        return Reason(QStringLiteral("the work tree is not a folder of this user"));

    const QString dotGit = FilePath::appending(top, QStringLiteral(".git"));
    const auto dotGitStatus = statusOf(dotGit, false);
    // lstat is used, so a .git that is a link falls to the neither-folder-nor-file refusal.
    if (!dotGitStatus || dotGitStatus->st_uid != *owner)
        return Reason(QStringLiteral(".git is missing or belongs to another user"));
    QString gitDirectory;
    if (S_ISDIR(dotGitStatus->st_mode)) {
        gitDirectory = dotGit;
    } else if (S_ISREG(dotGitStatus->st_mode)) {
        const auto pointer = readFile(dotGit, MaximumSmallFileBytes, owner);
        if (!pointer || !pointer->startsWith("gitdir: "))
            return Reason(QStringLiteral("the .git file is not a plain gitdir pointer"));
        // mid(8) drops "gitdir: "; a relative path is resolved against the work tree.
        gitDirectory = resolvedPointer(withoutLineEnds(pointer->mid(8)), top);
        if (gitDirectory.isEmpty() || !isOwnedFolder(gitDirectory, *owner))
            return Reason(QStringLiteral("the .git file does not name a folder of this user"));
    } else {
        return Reason(QStringLiteral(".git is neither a folder nor a file"));
    }

    QString commonDirectory = gitDirectory;
    const QString commonPointer = FilePath::appending(gitDirectory, QStringLiteral("commondir"));
    // commondir is resolved against the Git directory; if it exists but can't be read (a link,
    // which O_NOFOLLOW refuses), commonDirectory is empty and the call refuses.
    if (statusOf(commonPointer, false)) {
        const auto written = readFile(commonPointer, MaximumSmallFileBytes);
        commonDirectory = written ? resolvedPointer(withoutLineEnds(*written), gitDirectory) : QString();
        if (commonDirectory.isEmpty() || !isOwnedFolder(commonDirectory, *owner))
            return Reason(QStringLiteral("the common Git directory is not a folder of this user"));
    }
    // HEAD comes from the worktree's own Git directory, objects and refs from the common one.
    if (!isGitDirectory(gitDirectory, commonDirectory))
        return Reason(QStringLiteral("not a Git directory git would take"));

    // The mere presence of config.worktree in either folder refuses; its contents are never read.
    for (const QString& folder : {gitDirectory, commonDirectory})
        if (statusOf(FilePath::appending(folder, QStringLiteral("config.worktree")), false))
            return Reason(QStringLiteral("a worktree configuration file is present"));
    // The shared config lives in the common directory and is read without an owner test.
    const auto config = readFile(FilePath::appending(commonDirectory, QStringLiteral("config")), MaximumConfigBytes);
    if (!config)
        return Reason(QStringLiteral("the repository configuration cannot be read"));
    if (!IndexListingConditions::repositoryConfigAllowsReading(*config))
        return Reason(QStringLiteral("the repository configuration has settings git must weigh"));

    // The index must belong to `owner` and is read whole rather than mapped.
    const auto index = readFile(FilePath::appending(gitDirectory, QStringLiteral("index")), MaximumIndexBytes, owner);
    if (!index)
        return Reason(QStringLiteral("the index is missing, unreadable or belongs to another user"));
    // Any failure of GitIndexReader to give paths is reported as an index that is not plain.
    auto paths = GitIndexReader::entryPaths(*index);
    if (!paths)
        return Reason(QStringLiteral("the index is not a plain index"));
    return std::move(*paths);
}
