// Interrupted runs: digests `git ls-files --stage` and checks HEAD and the index are as left.
#include "Services/Cleanup/Interrupted/InterruptedPutBack.h"

#include "Services/Cleanup/PutBack/IndexAsLeft.h"

using namespace std::chrono_literals;

namespace {

constexpr Seconds queryTimeout = 20s;

// Git's answer to a query that exits 1 for "none": the output, or absent for that "none"; absent
// as a whole when git gave no answer.
std::optional<std::optional<QString>> answer(const GitCommandRunner& git, const QString& worktree, const QStringList& arguments)
{
    const auto result = git.run(arguments, worktree, queryTimeout);
    if (!result || (result->exitCode != 0 && result->exitCode != 1))
        return std::nullopt;
    if (result->exitCode == 1)
        return std::optional<QString>();
    return std::optional<QString>(QString::fromUtf8(result->standardOutput).trimmed());
}

} // namespace

std::optional<InterruptedPutBack::Head> InterruptedPutBack::head(const GitCommandRunner& git, const QString& worktree)
{
    const auto ref = answer(git, worktree, {QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("HEAD")});
    if (!ref)
        return std::nullopt;
    const auto commit = answer(git, worktree, {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                               QStringLiteral("HEAD^{commit}")});
    if (!commit)
        return std::nullopt;
    return Head{.ref = *ref, .commit = *commit};
}

bool InterruptedPutBack::headIsBack(const CleanupRunRecord& record, const Head& head)
{
    if (!record.originalHeadSHA || head.commit != record.originalHeadSHA)
        return false;
    if (record.originalBranch)
        return head.ref == QStringLiteral("refs/heads/") + *record.originalBranch;
    return !head.ref;
}

std::optional<bool> InterruptedPutBack::indexAsLeft(const GitCommandRunner& git, const CleanupRunRecord& record,
                                                    const std::optional<IndexSnapshot>& snapshot)
{
    // Without a snapshot nothing is written.
    if (!snapshot)
        return true;
    return IndexAsLeft::holds(git, record.worktreePath, record.putBackIndexDigest, *snapshot);
}
