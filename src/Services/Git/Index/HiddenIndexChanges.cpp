// Git index: compares marked files with the index by size and time, else by their blob hash.
#include "Services/Git/Index/HiddenIndexChanges.h"

#include "Shared/Foundation/LinkText.h"
#include "Shared/Foundation/PathBytes.h"

#include <QCryptographicHash>

#include <array>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Hashing reads whole files: a worktree with many large marked files that were touched since
// must not make every listing read them all.
constexpr qint64 HashedBytesPerCall = qint64(64) * 1024 * 1024;
constexpr qsizetype NamedPaths = 3;

constexpr std::uint32_t FileTypeMask = 0170000;
constexpr std::uint32_t SymbolicLink = 0120000;

enum class Comparison { same, differs, absent };

std::optional<QCryptographicHash::Algorithm> algorithmFor(const QByteArray& objectName)
{
    if (objectName.size() == 40)
        return QCryptographicHash::Sha1;
    if (objectName.size() == 64)
        return QCryptographicHash::Sha256;
    return std::nullopt;
}

// Git's name of a blob holding `contents`.
QByteArray blobName(QCryptographicHash::Algorithm algorithm, QByteArrayView contents)
{
    QCryptographicHash hash(algorithm);
    hash.addData(QByteArray("blob ") + QByteArray::number(contents.size()) + '\0');
    hash.addData(contents);
    return hash.result().toHex();
}

// The blob name of the regular file at `path`, read through a descriptor of its own; absent when it
// cannot be read whole or changes size while read.
std::optional<QByteArray> fileBlobName(const QByteArray& path, QCryptographicHash::Algorithm algorithm)
{
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    std::optional<QByteArray> name;
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        QCryptographicHash hash(algorithm);
        hash.addData(QByteArray("blob ") + QByteArray::number(qint64(status.st_size)) + '\0');
        std::array<char, 64 * 1024> buffer{};
        qint64 total = 0;
        ssize_t count = 0;
        while ((count = ::read(descriptor, buffer.data(), buffer.size())) != 0) {
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                break;
            hash.addData(QByteArrayView(buffer.data(), count));
            total += count;
        }
        if (count == 0 && total == qint64(status.st_size))
            name = hash.result().toHex();
    }
    ::close(descriptor);
    return name;
}

class Comparer {
public:
    Comparer(const QString& folder, const WorktreeIndexEntries& entries)
        : m_folder(PathBytes::encode(folder)), m_entries(entries)
    {
    }

    Comparison compare(const GitIndexReader::Entry& entry)
    {
        // Entries beneath a folder already found missing are missing too: a sparse checkout may
        // leave out thousands, in the index's (sorted) order.
        if (!m_missingFolder.isEmpty() && entry.path.startsWith(m_missingFolder))
            return Comparison::absent;
        const QByteArray path = m_folder + '/' + entry.path;
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                return Comparison::differs;
            rememberMissingFolder(entry.path);
            return Comparison::absent;
        }
        const auto algorithm = algorithmFor(entry.objectName);
        if (!algorithm)
            return Comparison::differs;

        if ((entry.mode & FileTypeMask) == SymbolicLink) {
            if (!S_ISLNK(status.st_mode))
                return Comparison::differs;
            const auto target = LinkText::of(path);
            if (!target)
                return Comparison::differs;
            return blobName(*algorithm, *target) == entry.objectName
                ? Comparison::same
                : Comparison::differs;
        }
        if (!S_ISREG(status.st_mode))
            return Comparison::differs;
        if (m_entries.hasRecordedTimes) {
            // The index records the size and time of the file when git last found it equal to
            // the index; neither changed, and not in the instant the index was written: the same.
            const bool sameSize = std::uint32_t(status.st_size) == entry.recordedSize;
            if (sameSize && std::uint32_t(status.st_mtim.tv_sec) == entry.modifiedSeconds
                && std::uint32_t(status.st_mtim.tv_nsec) == entry.modifiedNanoseconds && !isRacilyRecorded(entry))
                return Comparison::same;
            // Git writes 0 for an entry it could not vouch for.
            if (!sameSize && entry.recordedSize != 0)
                return Comparison::differs;
        }
        if (status.st_size > m_hashBudget)
            return Comparison::differs;
        m_hashBudget -= status.st_size;
        const auto name = fileBlobName(path, *algorithm);
        return name == entry.objectName ? Comparison::same : Comparison::differs;
    }

private:
    bool isRacilyRecorded(const GitIndexReader::Entry& entry) const
    {
        return qint64(entry.modifiedSeconds) > m_entries.indexModifiedSeconds
            || (qint64(entry.modifiedSeconds) == m_entries.indexModifiedSeconds
                && qint64(entry.modifiedNanoseconds) >= m_entries.indexModifiedNanoseconds);
    }

    // The highest folder of `relative` that is missing, with its trailing slash.
    void rememberMissingFolder(const QByteArray& relative)
    {
        qsizetype slash = relative.indexOf('/');
        while (slash > 0) {
            struct stat status {};
            const QByteArray prefix = relative.first(slash);
            if (::lstat((m_folder + '/' + prefix).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
                m_missingFolder = prefix + '/';
                return;
            }
            slash = relative.indexOf('/', slash + 1);
        }
    }

    QByteArray m_folder;
    const WorktreeIndexEntries& m_entries;
    QByteArray m_missingFolder;
    qint64 m_hashBudget = HashedBytesPerCall;
};

} // namespace

QStringList HiddenIndexChanges::find(const QString& folder, const WorktreeIndexEntries& entries)
{
    QStringList changed;
    Comparer comparer(folder, entries);
    for (const GitIndexReader::Entry& entry : entries.flagged) {
        if (comparer.compare(entry) == Comparison::differs)
            changed.append(PathBytes::decode(entry.path));
    }
    return changed;
}

QString HiddenIndexChanges::described(const QStringList& paths)
{
    QString text = QStringLiteral("Git status does not show the changes to these files, which the index marks "
                                  "skip-worktree or assume-unchanged: ")
        + paths.mid(0, NamedPaths).join(QStringLiteral(", "));
    if (paths.size() > NamedPaths)
        text += QStringLiteral(" and ") + QString::number(paths.size() - NamedPaths) + QStringLiteral(" more");
    return text + QLatin1Char('.');
}
