// Cleanup run: reads HEAD's tree into the index and marks the entries whose file is not there.
#include "Services/Cleanup/Run/UncheckedOutIndex.h"

#include "Services/Cleanup/PutBack/IndexAsLeft.h"
#include "Shared/Foundation/PathBytes.h"

#include <sys/stat.h>

#include <cerrno>

using namespace std::chrono_literals;

namespace {

constexpr Seconds queryTimeout = 20s;
constexpr Seconds indexTimeout = 120s;

// The index entries whose path names nothing in the folder, each ended by a zero byte.
Result<QByteArray> absentEntries(const GitCommandRunner& git, const QString& worktree)
{
    const auto listed = git.runChecked({QStringLiteral("ls-files"), QStringLiteral("-z")}, worktree, indexTimeout);
    if (!listed)
        return std::unexpected(listed.error());
    const QByteArray folder = PathBytes::encode(worktree) + '/';
    QByteArray absent;
    for (const QByteArray& path : listed->standardOutput.split('\0')) {
        struct stat status {};
        if (!path.isEmpty() && ::lstat((folder + path).constData(), &status) != 0)
            absent += path + '\0';
    }
    return absent;
}

} // namespace

UncheckedOutIndex::UncheckedOutIndex(QString worktree, IndexSnapshot absent, QString digest)
    : m_worktree(std::move(worktree)), m_absent(std::move(absent)), m_digest(std::move(digest))
{
}

Result<std::optional<UncheckedOutIndex>> UncheckedOutIndex::writeWhereMissing(const GitCommandRunner& git,
                                                                              const QString& worktree,
                                                                              const std::function<void()>& beforeWriting)
{
    const auto location = IndexSnapshot::location(git, worktree);
    if (!location)
        return std::unexpected(location.error());
    struct stat status {};
    if (::lstat(PathBytes::encode(*location).constData(), &status) == 0 || errno != ENOENT)
        return std::nullopt;
    // Only git's answer tells that HEAD names no commit: without the index, every file of HEAD
    // would be committed as deleted.
    const auto head = git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                               QStringLiteral("HEAD^{commit}")},
                              worktree, queryTimeout);
    if (!head)
        return std::unexpected(head.error());
    if (head->exitCode != 0)
        return std::nullopt;

    if (beforeWriting)
        beforeWriting();
    UncheckedOutIndex written(worktree, IndexSnapshot::of(*location, std::nullopt, 0644), QString());
    if (auto marked = written.markHead(git); !marked) {
        (void)written.m_absent.restore();
        return std::unexpected(marked.error());
    }
    written.m_digest = IndexAsLeft::digest(git, worktree);
    return std::optional(std::move(written));
}

Result<void> UncheckedOutIndex::markHead(const GitCommandRunner& git) const
{
    // Without -m or -u, read-tree fills the index alone and touches no file.
    if (auto read = git.runChecked({QStringLiteral("read-tree"), QStringLiteral("HEAD")}, m_worktree, indexTimeout); !read)
        return std::unexpected(read.error());
    const auto absent = absentEntries(git, m_worktree);
    if (!absent)
        return std::unexpected(absent.error());
    if (absent->isEmpty())
        return {};
    const QStringList arguments{QStringLiteral("update-index"), QStringLiteral("-z"), QStringLiteral("--skip-worktree"),
                                QStringLiteral("--stdin")};
    if (auto marked = git.runCheckedWithInput(arguments, *absent, m_worktree, indexTimeout); !marked)
        return std::unexpected(marked.error());
    return {};
}

void UncheckedOutIndex::remove(const GitCommandRunner& git) const
{
    if (IndexAsLeft::holds(git, m_worktree, m_digest, m_absent) == true)
        (void)m_absent.restore();
}
