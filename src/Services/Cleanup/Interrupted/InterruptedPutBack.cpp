// Interrupted runs: digests `git ls-files --stage` and checks HEAD and the index are as left.
#include "Services/Cleanup/Interrupted/InterruptedPutBack.h"

#include <QCryptographicHash>
#include <QFile>

using namespace std::chrono_literals;

namespace {

constexpr Seconds queryTimeout = 20s;

std::optional<QString> query(const GitCommandRunner& git, const QString& worktree, const QStringList& arguments)
{
    return git.optionalString(arguments, worktree, queryTimeout);
}

} // namespace

QString InterruptedPutBack::indexDigest(const GitCommandRunner& git, const QString& worktree)
{
    const auto listed = git.run({QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("-z")}, worktree, queryTimeout);
    if (!listed || listed->exitCode != 0)
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(listed->standardOutput, QCryptographicHash::Sha256).toHex());
}

bool InterruptedPutBack::headIsBack(const GitCommandRunner& git, const CleanupRunRecord& record)
{
    if (!record.originalHeadSHA)
        return false;
    const auto symbolic = query(git, record.worktreePath, {QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("HEAD")});
    const auto commit = query(git, record.worktreePath, {QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                         QStringLiteral("--quiet"), QStringLiteral("HEAD^{commit}")});
    if (commit != record.originalHeadSHA)
        return false;
    if (record.originalBranch)
        return symbolic == QStringLiteral("refs/heads/") + *record.originalBranch;
    return !symbolic;
}

bool InterruptedPutBack::indexAsLeft(const GitCommandRunner& git, const CleanupRunRecord& record,
                                     const std::optional<IndexSnapshot>& snapshot)
{
    // Without a snapshot nothing is written.
    if (!snapshot)
        return true;
    return indexAsLeft(git, record.worktreePath, record.putBackIndexDigest, *snapshot);
}

bool InterruptedPutBack::indexAsLeft(const GitCommandRunner& git, const QString& worktree, const std::optional<QString>& digest,
                                     const IndexSnapshot& snapshot)
{
    QFile index(snapshot.path());
    const bool present = index.exists();
    if (!snapshot.bytes() ? !present : present && index.open(QIODevice::ReadOnly) && index.readAll() == *snapshot.bytes())
        return true;
    if (!digest || digest->isEmpty())
        return false;
    return indexDigest(git, worktree) == *digest;
}
