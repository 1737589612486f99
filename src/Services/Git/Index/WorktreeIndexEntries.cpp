// Git index: maps the index file to read them, or asks `git ls-files -s -v` where it cannot.
#include "Services/Git/Index/WorktreeIndexEntries.h"

#include "Services/Git/Index/IndexFileMapping.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto ListingTimeout = 60s;
// The whole file is read into one buffer, so a larger ".git" file is not taken as a pointer.
constexpr qint64 MaximumPointerBytes = 64 * 1024;

// The Git directory that the ".git" in `folder` is or names ("gitdir: <path>", relative to the
// folder unless absolute); absent when there is none to read.
std::optional<QString> gitDirectoryOf(const QString& folder)
{
    const QString dotGit = FilePath::appending(folder, QStringLiteral(".git"));
    const QByteArray encoded = PathBytes::encode(dotGit);
    struct stat status {};
    // lstat, not stat: a link named ".git" is neither a folder nor a regular file here, so it
    // gives no Git directory and git is asked instead.
    if (::lstat(encoded.constData(), &status) != 0)
        return std::nullopt;
    if (S_ISDIR(status.st_mode))
        return dotGit;
    if (!S_ISREG(status.st_mode) || status.st_size > MaximumPointerBytes)
        return std::nullopt;
    // O_NOFOLLOW refuses a link put there since the lstat, and O_NONBLOCK keeps the open from
    // waiting on a FIFO.
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    QByteArray text(qsizetype(status.st_size), Qt::Uninitialized);
    // A file that changed size since the lstat fails the count check below.
    const ssize_t count = ::read(descriptor, text.data(), size_t(text.size()));
    ::close(descriptor);
    if (count != ssize_t(text.size()) || !text.startsWith("gitdir: "))
        return std::nullopt;
    // Eight is the length of "gitdir: "; for "gitdir: ../main/.git/worktrees/a\n" the loop leaves
    // "../main/.git/worktrees/a", which the return joins to folder.
    QByteArray written = text.mid(8);
    while (!written.isEmpty() && (written.back() == '\n' || written.back() == '\r'))
        written.chop(1);
    // A NUL or newline still left inside means more than one path.
    if (written.isEmpty() || written.contains('\0') || written.contains('\n'))
        return std::nullopt;
    const QString path = PathBytes::decode(written);
    return path.startsWith(QLatin1Char('/')) ? path : FilePath::appending(folder, path);
}

WorktreeIndexEntries fromIndexEntries(const QList<GitIndexReader::Entry>& entries)
{
    WorktreeIndexEntries result;
    for (const GitIndexReader::Entry& entry : entries) {
        if (entry.isGitlink())
            result.gitlinks.append(PathBytes::decode(entry.path));
        else
            result.flagged.append(entry);
    }
    return result;
}

// Absent when the Git directory holds no index (an empty one); holding no value when the file cannot
// be taken as a plain index.
std::optional<std::optional<WorktreeIndexEntries>> readIndexFile(const QString& gitDirectory)
{
    std::optional<WorktreeIndexEntries> result;
    // Runs only when a file was mapped; if the parser rejects its contents, result stays empty.
    const auto found = IndexFileMapping::read(gitDirectory, [&result](QByteArrayView contents, const struct stat& status) {
        if (const auto entries = GitIndexReader::flaggedEntriesAndGitlinks(contents)) {
            result = fromIndexEntries(*entries);
            result->hasRecordedTimes = true;
            result->indexModifiedSeconds = status.st_mtim.tv_sec;
            result->indexModifiedNanoseconds = status.st_mtim.tv_nsec;
        }
    });
    // Only none means no index file; otherwise an empty result tells the caller to ask git.
    if (found == IndexFileMapping::Found::none)
        return std::nullopt;
    return std::optional(result);
}

// `git ls-files -z -s -v`: "<tag> <mode> <object> <stage>\t<path>", the tag "S" for skip-worktree
// and in lower case for assume-unchanged.
Result<WorktreeIndexEntries> listedByGit(const GitCommandRunner& git, const QString& folder, std::stop_token stop)
{
    // -z gives NUL-ended records with paths unquoted, so any name arrives as its raw bytes.
    const QStringList arguments{QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--stage"), QStringLiteral("-v")};
    const auto listing = git.runChecked(arguments, folder, ListingTimeout, false, std::move(stop));
    if (!listing)
        return std::unexpected(listing.error());
    QList<GitIndexReader::Entry> entries;
    for (const QByteArray& record : listing->standardOutput.split('\0')) {
        const qsizetype tab = record.indexOf('\t');
        // std::max keeps first() from getting -1; a record without a tab, such as the empty one
        // after the last NUL, then fails the check below.
        const QList<QByteArray> fields = record.first(std::max<qsizetype>(tab, 0)).split(' ');
        if (tab < 0 || fields.size() != 4 || fields[0].size() != 1)
            continue;
        GitIndexReader::Entry entry;
        const char tag = fields[0].at(0);
        // With -v, "S" marks skip-worktree and lower case marks assume-unchanged: "s" sets both
        // flags, "h" only assume-unchanged.
        entry.skipWorktree = tag == 'S' || tag == 's';
        entry.assumeUnchanged = tag >= 'a' && tag <= 'z';
        bool validMode = false;
        entry.mode = fields[1].toUInt(&validMode, 8);
        // The mode is octal, so "160000" is a gitlink; unmarked entries that are not gitlinks are
        // dropped.
        if (!validMode || (!entry.skipWorktree && !entry.assumeUnchanged && !entry.isGitlink()))
            continue;
        entry.objectName = fields[2];
        entry.path = record.mid(tab + 1);
        entries.append(std::move(entry));
    }
    return fromIndexEntries(entries);
}

} // namespace

Result<WorktreeIndexEntries> WorktreeIndexEntries::read(const GitCommandRunner& git, const QString& folder,
                                                        const std::optional<QString>& gitDirectory, std::stop_token stop)
{
    // An explicit Git directory wins over the one ".git" names; with neither, git is asked.
    if (const auto directory = gitDirectory ? gitDirectory : gitDirectoryOf(folder)) {
        const auto read = readIndexFile(*directory);
        // A missing index file is an empty index, and git is not started.
        if (!read) {
            WorktreeIndexEntries none;
            none.noIndexFile = true;
            return none;
        }
        if (*read)
            return std::move(**read);
    }
    return listedByGit(git, folder, std::move(stop));
}
