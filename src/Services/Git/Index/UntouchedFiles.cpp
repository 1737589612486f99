// Git index: compares each file's size and times with its merged entry's, read from the mapped index.
#include "Services/Git/Index/UntouchedFiles.h"

#include "Services/Git/Index/GitIndexReader.h"
#include "Services/Git/Index/IndexFileMapping.h"
#include "Shared/Foundation/PathBytes.h"

#include <QHash>
#include <QSet>

#include <cstdint>

#include <sys/stat.h>

namespace {

// File-type bits of the index entry's mode, laid out as in st_mode.
constexpr std::uint32_t FileTypeMask = 0170000;
constexpr std::uint32_t RegularFile = 0100000;

bool untouched(const QByteArray& path, const GitIndexReader::Entry& entry)
{
    struct stat status {};
    // The index must record a regular file (a link or gitlink entry never matches), and lstat must
    // find one too, so a link now standing at the path is not untouched.
    if ((entry.mode & FileTypeMask) != RegularFile || ::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // The index keeps the lower 32 bits of each.
    return std::uint32_t(status.st_size) == entry.recordedSize && std::uint32_t(status.st_mtim.tv_sec) == entry.modifiedSeconds
        && std::uint32_t(status.st_mtim.tv_nsec) == entry.modifiedNanoseconds
        && std::uint32_t(status.st_ctim.tv_sec) == entry.changedSeconds
        && std::uint32_t(status.st_ctim.tv_nsec) == entry.changedNanoseconds;
}

} // namespace

QStringList UntouchedFiles::among(const QString& folder, const QString& gitDirectory, const QStringList& paths)
{
    // Paths are encoded to bytes so they compare with the index's entry names, both in `asked` and
    // in `recorded`.
    QSet<QByteArray> asked;
    for (const QString& path : paths)
        asked.insert(PathBytes::encode(path));
    QHash<QByteArray, GitIndexReader::Entry> recorded;
    // The Found result is ignored: with no index, or one that cannot be mapped, `recorded` stays
    // empty and no path is found.
    IndexFileMapping::read(gitDirectory, [&](QByteArrayView contents, const struct stat&) {
        // An index the reader rejects gives nullopt and is taken as no entries.
        for (GitIndexReader::Entry& entry : GitIndexReader::mergedEntriesAt(contents, asked).value_or(QList<GitIndexReader::Entry>()))
            recorded.insert(entry.path, std::move(entry));
    });
    const QByteArray top = PathBytes::encode(folder);
    QStringList found;
    for (const QString& path : paths) {
        const QByteArray encoded = PathBytes::encode(path);
        // A path with no merged entry is never untouched; a recorded "a/b" is checked at the
        // worktree's "a/b", and `found` keeps the order of `paths`.
        if (const auto entry = recorded.constFind(encoded); entry != recorded.cend() && untouched(top + '/' + encoded, *entry))
            found.append(path);
    }
    return found;
}
