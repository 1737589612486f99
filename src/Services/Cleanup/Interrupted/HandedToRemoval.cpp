// Interrupted runs: names the entries gone since the stop, where HEAD is, and the command back.
#include "Services/Cleanup/Interrupted/HandedToRemoval.h"

#include "Services/Cleanup/AdvisedCommand.h"
#include "Services/Cleanup/Interrupted/InterruptedPutBack.h"
#include "Services/Cleanup/Interrupted/UntouchedByRemoval.h"
#include "Services/Cleanup/PutBack/CheckedOutBranch.h"
#include "Services/Cleanup/PutBack/PutBackAdvice.h"
#include "Services/Cleanup/PutBack/WorktreePutBack.h"
#include "Services/Cleanup/RemovalChecks/PartialRemoval.h"
#include "Shared/Formatting/Sentences.h"

using namespace std::chrono_literals;

namespace {

constexpr Seconds queryTimeout = 20s;
constexpr qsizetype namedEntries = 5;

const QString headsPrefix = QStringLiteral("refs/heads/");

QString shortCommit(const QString& sha)
{
    return sha.left(12);
}

QString named(const QStringList& entries)
{
    QString text = entries.mid(0, namedEntries).join(QStringLiteral(", "));
    if (entries.size() > namedEntries)
        text += QStringLiteral(" and %1 more").arg(entries.size() - namedEntries);
    return text;
}

// What is seen of the worktree's entries since the stop, and no more.
QString goneSinceTheStop(const CleanupRunRecord& record, const CleanupRunRecordStore& records)
{
    const QString handed = QStringLiteral("Tallowmere stopped as it handed the worktree to git to remove");
    const auto gone = UntouchedByRemoval::goneEntries(record, records);
    if (!gone || gone->isEmpty())
        return handed + QStringLiteral(", and whether git began removing it cannot be told, so it was not put back.");
    return handed
         + QStringLiteral(", and these entries are gone from it since: %1. Git may have begun removing the worktree, or they "
                          "were removed since, so it was not put back.")
               .arg(named(*gone));
}

// Why HEAD cannot simply go back to the start branch, if it cannot; absent when it can.
std::optional<QString> startBranchInTheWay(const GitCommandRunner& git, const CleanupRunRecord& record, const QString& start)
{
    if (!record.originalBranch)
        return std::nullopt;
    const QString& branch = *record.originalBranch;
    // `rev-parse --verify --quiet` exits 1 where the branch names no commit: git's own "no".
    const auto verified = git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                   headsPrefix + branch + QStringLiteral("^{commit}")},
                                  record.worktreePath, queryTimeout);
    if (!verified || (verified->exitCode != 0 && verified->exitCode != 1))
        return QStringLiteral("git could not say where the branch %1 stands").arg(branch);
    const std::optional<QString> branchCommit =
        verified->exitCode == 0 ? std::optional(verified->trimmedOutput()) : std::nullopt;
    if (branchCommit != (start.isEmpty() ? std::nullopt : std::optional(start))) {
        if (!branchCommit)
            return QStringLiteral("the branch %1 no longer exists").arg(branch);
        return start.isEmpty() ? QStringLiteral("the branch %1 has had its first commit, %2, since")
                                     .arg(branch, shortCommit(*branchCommit))
                               : QStringLiteral("the branch %1 has moved on from %2 to %3 since")
                                     .arg(branch, shortCommit(start), shortCommit(*branchCommit));
    }
    // A branch is checked out in one worktree at a time.
    const auto holder = CheckedOutBranch::elsewhere(git, record.worktreePath, branch);
    if (!holder)
        return QStringLiteral("git could not list the worktrees (%1)").arg(holder.error().description());
    if (*holder)
        return QStringLiteral("the branch %1 is checked out in the worktree %2").arg(branch, **holder);
    return std::nullopt;
}

// The worktree on its recovery branch: the one command that returns it, where one does.
QString onTheRecoveryBranch(const GitCommandRunner& git, const CleanupRunRecord& record, const InterruptedPutBack::Head& head)
{
    const QString& recovery = *record.recoveryBranch;
    const QString start = WorktreePutBack::startCommit(record.originalHeadSHA);
    const QString here = QStringLiteral("It is still a worktree, on the recovery branch %1").arg(recovery);
    const bool atStart = head.commit.value_or(QString()) == start;
    const bool atRunCommit = !atStart && head.commit && head.commit == record.preservedCommitSHA;
    if (!atStart && !atRunCommit)
        return here
             + QStringLiteral(", at commit %1, which this cleanup did not make, so it is left there.")
                   .arg(shortCommit(head.commit.value_or(QStringLiteral("unknown"))));
    const QString committed = atRunCommit ? QStringLiteral(", with its work committed there") : QString();
    if (const auto inTheWay = startBranchInTheWay(git, record, start))
        return here + committed + QStringLiteral("; ") + *inTheWay + QStringLiteral(", so it is left there.");
    const WorktreePutBack::Start startAt{.worktreePath = record.worktreePath,
                                         .branch = record.originalBranch,
                                         .headCommit = start,
                                         .recoveryBranch = recovery};
    // Moving HEAD by name touches no file and not the index, which holds the run's commit.
    return here + committed
         + QStringLiteral(". To return it to %1%2, run: %3")
               .arg(PutBackAdvice::startName(startAt),
                    atRunCommit ? QStringLiteral(", with that work as staged changes") : QString(),
                    AdvisedCommand::git(record.worktreePath, PutBackAdvice::returningArguments(startAt)));
}

// Where HEAD is, as git answers in the worktree.
QString whereHeadIs(const GitCommandRunner& git, const CleanupRunRecord& record)
{
    const QString& path = record.worktreePath;
    const auto remaining = [&path] { return PartialRemoval::remainingText(PartialRemoval::filesBeneath(path)); };
    // Without its admin folder, git would answer for a repository around the folder, if any.
    if (!UntouchedByRemoval::adminFolderThere(path))
        return QStringLiteral("It is no longer a worktree, and %1.").arg(remaining());
    const auto head = InterruptedPutBack::head(git, path);
    if (!head)
        return QStringLiteral("Git could not say where its HEAD is, and %1.").arg(remaining());
    // A run whose recovery branch is the worktree's own left HEAD on it, wherever it committed.
    const bool ownBranch = !record.recoveryBranch || record.recoveryBranch == record.originalBranch;
    if (!ownBranch && head->ref == headsPrefix + *record.recoveryBranch)
        return onTheRecoveryBranch(git, record, *head);
    const bool leftThere = record.originalBranch ? head->ref == headsPrefix + *record.originalBranch
                                                 : !head->ref && (head->commit == record.originalHeadSHA
                                                                  || (head->commit && head->commit == record.preservedCommitSHA));
    if (ownBranch && leftThere)
        return QStringLiteral("It is still a worktree, on %1.")
            .arg(record.originalBranch ? QStringLiteral("its branch ") + *record.originalBranch
                                       : QStringLiteral("commit ") + shortCommit(head->commit.value_or(QString())));
    // Git's removal never moves HEAD: someone did, after the run left it there.
    const QString leftAt = !ownBranch ? QStringLiteral("on the recovery branch %1").arg(*record.recoveryBranch)
                           : record.originalBranch
                               ? QStringLiteral("on its branch %1").arg(*record.originalBranch)
                               : QStringLiteral("at commit %1").arg(shortCommit(record.originalHeadSHA.value_or(QString())));
    const QString where = head->ref && head->ref->startsWith(headsPrefix)
                              ? QStringLiteral("on the branch %1").arg(head->ref->mid(headsPrefix.size()))
                              : QStringLiteral("at commit %1, on no branch")
                                    .arg(shortCommit(head->commit.value_or(QStringLiteral("unknown"))));
    return QStringLiteral("It is no longer %1, where Tallowmere left it: it is %2, and it is left as it is.").arg(leftAt, where);
}

} // namespace

QString HandedToRemoval::note(const GitCommandRunner& git, const CleanupRunRecord& record, const CleanupRunRecordStore& records)
{
    return Sentences::joined({goneSinceTheStop(record, records), whereHeadIs(git, record)});
}
