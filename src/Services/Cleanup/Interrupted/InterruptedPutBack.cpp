// Interrupted runs: digests `git ls-files --stage` and checks HEAD and the index are as left.
#include "Services/Cleanup/Interrupted/InterruptedPutBack.h"

#include "Services/Cleanup/PutBack/IndexAsLeft.h"

using namespace std::chrono_literals;

namespace {

constexpr Seconds queryTimeout = 20s;

std::optional<QString> query(const GitCommandRunner& git, const QString& worktree, const QStringList& arguments)
{
    return git.optionalString(arguments, worktree, queryTimeout);
}

} // namespace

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
    return IndexAsLeft::holds(git, record.worktreePath, record.putBackIndexDigest, *snapshot);
}
