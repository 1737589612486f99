// Interrupted runs: per record, waits or puts the worktree back, then stores the receipt.
#include "Services/Cleanup/Interrupted/CleanupRunRecovery.h"

#include "Services/Cleanup/Interrupted/CleanupRunJournal.h"
#include "Services/Cleanup/Interrupted/GitAtWork.h"
#include "Services/Cleanup/Interrupted/GoneRepository.h"
#include "Services/Cleanup/Interrupted/HandedToRemoval.h"
#include "Services/Cleanup/Interrupted/InterruptedCommit.h"
#include "Services/Cleanup/Interrupted/InterruptedPutBack.h"
#include "Services/Cleanup/Interrupted/InterruptedReceipt.h"
#include "Services/Cleanup/Interrupted/RecordedWorktreePresence.h"
#include "Services/Cleanup/Interrupted/UntouchedByRemoval.h"
#include "Services/Cleanup/PutBack/IndexAsLeft.h"
#include "Services/Cleanup/PutBack/KeptIndexVersions.h"
#include "Services/Cleanup/PutBack/PutBackAdvice.h"
#include "Services/Cleanup/PutBack/PutBackNote.h"
#include "Services/Cleanup/PutBack/SpaceReserve.h"
#include "Shared/Logging/Log.h"

#include <QFileInfo>

using namespace std::chrono_literals;

namespace {

constexpr Seconds queryTimeout = 20s;
constexpr Seconds remoteTimeout = 45s;
// How long the recovery waits for a git process still at work on a worktree.
constexpr auto gitPatience = 3s;

// The branches whose locks git holds while it works on the worktree for the run.
QStringList runBranches(const CleanupRunRecord& record)
{
    QStringList branches;
    if (record.recoveryBranch)
        branches << *record.recoveryBranch;
    if (record.originalBranch && record.originalBranch != record.recoveryBranch)
        branches << *record.originalBranch;
    return branches;
}

// Handed to git's removal: its folder may be left without its ".git", which git still lists.
bool partlyRemoved(const CleanupRunRecord& record)
{
    return record.removalStarted && QFileInfo(record.worktreePath).isDir();
}

// Why the record must wait for a later start, if it must: its worktree is out of reach, or git is
// still at work on it.
std::optional<QString> reasonToWait(const GitCommandRunner& git, const CleanupRunRecord& record,
                                    RecordedWorktreePresence presence)
{
    const bool removing = partlyRemoved(record);
    if (presence == RecordedWorktreePresence::outOfReach && !removing)
        return QStringLiteral("its worktree cannot be reached");
    if (presence == RecordedWorktreePresence::gone || (!record.recoveryBranch && !removing))
        return std::nullopt;
    if (const auto atWork = GitAtWork::afterWaiting(git, record.worktreePath, runBranches(record), gitPatience))
        return QStringLiteral("git is still at work on it (%1)").arg(*atWork);
    return std::nullopt;
}

QString startName(const CleanupRunRecord& record)
{
    return PutBackNote::startName(record.originalBranch, record.originalHeadSHA);
}

} // namespace

CleanupRunRecovery::CleanupRunRecovery(Services services) : m_services(std::move(services)) {}

std::vector<CleanupReceipt> CleanupRunRecovery::recover()
{
    std::vector<CleanupReceipt> made;
    for (const CleanupRunRecord& record : m_services.records.records()) {
        if (record.instanceID == CleanupRunJournal::instanceID())
            continue;
        // A run that stored its receipt and stopped before dropping its record ended.
        if (m_services.receipts.contains(record.id)) {
            if (m_services.records.remove(record.id) && record.keptIndexRef)
                KeptIndexVersions::drop(m_services.git, record.repositoryRoot, *record.keptIndexRef);
            continue;
        }
        const CleanupRunRecord found = foundAgain(record);
        const auto claim = m_services.activeRepositories.tryClaim(found.repositoryRoot);
        if (!claim) {
            qCInfo(Log::cleanup).noquote() << QStringLiteral("The interrupted cleanup of %1 waits: a cleanup of its repository is running")
                                                  .arg(found.worktreePath);
            continue;
        }
        if (auto receipt = recover(found))
            made.push_back(std::move(*receipt));
    }
    return made;
}

std::optional<CleanupReceipt> CleanupRunRecovery::recover(const CleanupRunRecord& recorded)
{
    CleanupRunRecord record = recorded;
    qCWarning(Log::cleanup).noquote() << QStringLiteral("Found the cleanup of %1, cut short during \u201c%2\u201d")
                                             .arg(record.worktreePath, title(record.stage));
    const RecordedWorktreePresence presence =
        recordedWorktreePresence(m_services.git, record.repositoryRoot, record.worktreePath, record.worktreeDevice);
    if (presence == RecordedWorktreePresence::outOfReach && GoneRepository::isGone(record))
        return store(record, InterruptedReceipt::repositoryGone(record));
    // Handed to git's removal, and found whole with no git at work on it: git never began, and it
    // is put back as for a run stopped one step earlier.
    if (presence == RecordedWorktreePresence::here && record.removalStarted
        && !GitAtWork::afterWaiting(m_services.git, record.worktreePath, runBranches(record), std::chrono::milliseconds(0))
        && UntouchedByRemoval::holds(record, m_services.records))
        record.removalStarted = false;
    if (presence == RecordedWorktreePresence::here && record.recoveryBranch && !record.removalStarted) {
        // Every git query in the worktree fails: that tells nothing of where it stands.
        if (GoneRepository::unreachableFromWorktree(record))
            return tellRepositoryMissing(record);
        if (const auto lock = GitAtWork::leftOverLock(m_services.git, record.worktreePath, runBranches(record)))
            return tellLeftOverLock(record, *lock);
    }
    if (const auto wait = reasonToWait(m_services.git, record, presence))
        return waitFor(record, *wait);
    const bool worktreeGone = presence == RecordedWorktreePresence::gone;
    // Only git's answers decide, asked before anything is put back: a query that failed tells nothing.
    const std::optional<Push> push = pushOf(record);
    if (!push || !recoveryBranchExists(record))
        return waitFor(record, QStringLiteral("git could not say where the run's branches stand"));
    // A push that may have reached the remote keeps its local branch.
    const std::optional<QString> worktreeNote = putBackIfUntouched(record, worktreeGone, *push != Push::none);
    if (!worktreeNote)
        return waitFor(record, QStringLiteral("git could not say where its worktree stands"));
    // Asked again: the put-back deletes a recovery branch that holds nothing of the run's.
    const std::optional<bool> branchThere = recoveryBranchExists(record);
    if (!branchThere)
        return waitFor(record, QStringLiteral("git could not say whether its recovery branch is there"));
    if (record.indexPath)
        SpaceReserve::release(*record.indexPath);
    return store(record, InterruptedReceipt::of(record, *worktreeNote, *branchThere, *push, worktreeGone));
}

std::optional<CleanupReceipt> CleanupRunRecovery::waitFor(const CleanupRunRecord& record, const QString& reason) const
{
    qCWarning(Log::cleanup).noquote() << QStringLiteral("The interrupted cleanup of %1 is left for a later start: %2")
                                             .arg(record.worktreePath, reason);
    return std::nullopt;
}

std::optional<bool> CleanupRunRecovery::recoveryBranchExists(const CleanupRunRecord& record) const
{
    if (!record.recoveryBranch)
        return false;
    // `rev-parse --verify --quiet` exits 1 where the ref is not there: git's own "no".
    const auto verified = m_services.git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                              QStringLiteral("refs/heads/") + *record.recoveryBranch},
                                             record.repositoryRoot, queryTimeout);
    if (!verified || (verified->exitCode != 0 && verified->exitCode != 1))
        return std::nullopt;
    return verified->exitCode == 0;
}

std::optional<CleanupReceipt> CleanupRunRecovery::tellLeftOverLock(CleanupRunRecord& record, const QString& lock)
{
    if (record.toldLeftOverLock == lock) {
        qCWarning(Log::cleanup).noquote() << QStringLiteral("The interrupted cleanup of %1 is left for a later start: %2 is left "
                                                            "from before the machine started")
                                                 .arg(record.worktreePath, lock);
        return std::nullopt;
    }
    const std::optional<bool> branchThere = recoveryBranchExists(record);
    const std::optional<Push> push = pushOf(record);
    if (!branchThere || !push)
        return waitFor(record, QStringLiteral("git could not say where the run's branches stand"));
    const CleanupReceipt receipt = InterruptedReceipt::leftOverLock(record, lock, *branchThere, *push);
    if (!m_services.receipts.append(receipt))
        return std::nullopt;
    record.toldLeftOverLock = lock;
    if (auto saved = m_services.records.save(record); !saved)
        qCWarning(Log::cleanup).noquote() << QStringLiteral("Could not note the notice about %1: %2").arg(lock, saved.error().description());
    return receipt;
}

CleanupRunRecord CleanupRunRecovery::foundAgain(const CleanupRunRecord& record) const
{
    const auto moved = GoneRepository::reconnected(m_services.git, record);
    if (!moved)
        return record;
    qCWarning(Log::cleanup).noquote() << QStringLiteral("The repository of the interrupted cleanup of %1 is now at %2")
                                             .arg(record.worktreePath, moved->repositoryRoot);
    if (auto saved = m_services.records.save(*moved); !saved)
        qCWarning(Log::cleanup).noquote() << QStringLiteral("Could not note where the repository of %1 is now: %2")
                                                 .arg(record.worktreePath, saved.error().description());
    return *moved;
}

std::optional<CleanupReceipt> CleanupRunRecovery::tellRepositoryMissing(CleanupRunRecord& record)
{
    if (record.toldRepositoryMissing) {
        qCWarning(Log::cleanup).noquote() << QStringLiteral("The interrupted cleanup of %1 is left for a later start: its "
                                                            "repository is no longer at %2")
                                                 .arg(record.worktreePath, record.repositoryRoot);
        return std::nullopt;
    }
    // Nothing about the branch as it stands can be asked: all is said of when the run stopped.
    const CleanupReceipt receipt = InterruptedReceipt::repositoryMissing(record);
    if (!m_services.receipts.append(receipt))
        return std::nullopt;
    record.toldRepositoryMissing = true;
    if (auto saved = m_services.records.save(record); !saved)
        qCWarning(Log::cleanup).noquote() << QStringLiteral("Could not note the notice about the repository of %1: %2")
                                                 .arg(record.worktreePath, saved.error().description());
    return receipt;
}

std::optional<CleanupReceipt> CleanupRunRecovery::store(const CleanupRunRecord& record, CleanupReceipt receipt)
{
    if (!m_services.receipts.append(receipt))
        return std::nullopt;
    if (auto removed = m_services.records.remove(record.id); !removed)
        qCWarning(Log::cleanup).noquote() << QStringLiteral("Could not drop the record of the interrupted cleanup of %1: %2")
                                                 .arg(record.worktreePath, removed.error().description());
    // The kept versions go with the record, unless the receipt names them as where staged work is.
    else if (record.keptIndexRef && !receipt.errorSummary.text().value_or(QString()).contains(*record.keptIndexRef))
        KeptIndexVersions::drop(m_services.git, record.repositoryRoot, *record.keptIndexRef);
    qCWarning(Log::cleanup).noquote() << QStringLiteral("Cleanup interrupted: ") + receipt.errorSummary.text().value_or(QString());
    return receipt;
}

std::optional<QString> CleanupRunRecovery::putBackIfUntouched(CleanupRunRecord& record, bool worktreeGone, bool pushed)
{
    if (worktreeGone)
        return InterruptedReceipt::reachedRemoval(record.stage) ? QStringLiteral("The worktree was removed.")
                                                                : QStringLiteral("The worktree is no longer at its path.");
    if (record.removalStarted)
        return HandedToRemoval::note(m_services.git, record, m_services.records);
    if (!record.recoveryBranch || record.recoveryBranch == record.originalBranch)
        return QStringLiteral("The worktree was left as it is.");

    const QString& branch = *record.recoveryBranch;
    const QString& path = record.worktreePath;
    const auto head = InterruptedPutBack::head(m_services.git, path);
    if (!head)
        return std::nullopt;
    if (head->ref != QStringLiteral("refs/heads/") + branch) {
        if (record.putBackIndexDigest && InterruptedPutBack::headIsBack(record, *head))
            return finishPutBack(record, pushed);
        return QStringLiteral("The worktree was left as it is: it is no longer on the recovery branch %1.").arg(branch);
    }
    // Only at the commit the record knows: anything else was made after the run, by hand.
    std::optional<QString> known = record.preservedCommitSHA ? record.preservedCommitSHA : record.originalHeadSHA;
    if (head->commit && head->commit != known) {
        const auto holding = InterruptedCommit::of(m_services.git, record, *head->commit);
        if (holding == InterruptedCommit::Holding::unanswered)
            return std::nullopt;
        if (holding != InterruptedCommit::Holding::notTheRuns) {
            record.preservedCommitSHA = head->commit;
            if (holding == InterruptedCommit::Holding::stagedVersions)
                record.stagedCommitSHA = head->commit;
            known = head->commit;
        }
    }
    if (!head->commit || head->commit != known)
        return QStringLiteral("The worktree was left on the recovery branch %1: it is at a commit the cleanup did not record.")
            .arg(branch);

    const auto snapshot = m_services.records.indexSnapshot(record);
    if (!snapshot)
        return QStringLiteral("The worktree was left on the recovery branch %1: its index as it was could not be read back (%2).")
            .arg(branch, snapshot.error().description());
    if (!m_services.putBack)
        return QStringLiteral("The worktree was left on the recovery branch %1.").arg(branch);
    // The index as the run left it, or as a put-back that stopped noted it: what is there now may
    // be what the user staged since.
    const std::optional<QString> asLeft = record.putBackIndexDigest ? record.putBackIndexDigest : record.indexLeftDigest;
    // Noted empty, git could not list the index the run left: the put-back writes nothing over it, and says so.
    const bool unlisted = asLeft && asLeft->isEmpty();
    const std::optional<bool> indexAsLeft = asLeft && !unlisted && *snapshot
                                                ? IndexAsLeft::holds(m_services.git, path, asLeft, **snapshot)
                                                : std::optional(true);
    if (!indexAsLeft)
        return std::nullopt;
    if (!*indexAsLeft) {
        QString text = QStringLiteral("The worktree was left on the recovery branch %1 as it is: its index was changed after "
                                      "the cleanup last wrote it, so what was staged before the cleanup was not written over it.")
                           .arg(branch);
        if (record.keptIndexRef)
            text += QLatin1Char(' ') + PutBackAdvice::keptVersions(*record.keptIndexRef);
        return text;
    }
    // Noted first, so that a start cut short after HEAD went back is finished by the next.
    record.putBackIndexDigest = asLeft ? *asLeft : IndexAsLeft::digest(m_services.git, path);
    if (record.putBackIndexDigest->isEmpty() && !unlisted)
        return std::nullopt;
    if (auto saved = m_services.records.save(record); !saved)
        qCWarning(Log::cleanup).noquote() << QStringLiteral("Could not note the put-back of %1: %2")
                                                 .arg(path, saved.error().description());
    const auto putBack = m_services.putBack(record, *snapshot, pushed);
    if (!putBack)
        return QStringLiteral("The worktree could not be put back (%1); it is on the recovery branch %2.")
            .arg(putBack.error().description(), branch);
    return comparedWithStart(record, *putBack);
}

std::optional<QString> CleanupRunRecovery::finishPutBack(const CleanupRunRecord& record, bool pushed)
{
    const auto snapshot = m_services.records.indexSnapshot(record);
    if (!snapshot)
        return QStringLiteral("The worktree is back on %1, but its index as it was could not be read back (%2), so its "
                              "changes may show as staged.")
            .arg(startName(record), snapshot.error().description());
    const bool unlisted = record.putBackIndexDigest && record.putBackIndexDigest->isEmpty();
    const std::optional<bool> indexAsLeft = unlisted ? std::optional(true)
                                                     : InterruptedPutBack::indexAsLeft(m_services.git, record, *snapshot);
    if (!indexAsLeft)
        return std::nullopt;
    if (!*indexAsLeft)
        return QStringLiteral("The worktree is back on %1; its index was written after the cleanup stopped, so it was left "
                              "as it is.")
            .arg(startName(record));
    if (!m_services.putBack)
        return QStringLiteral("The worktree is back on %1.").arg(startName(record));
    const auto putBack = m_services.putBack(record, *snapshot, pushed);
    if (!putBack)
        return QStringLiteral("The worktree is back on %1, but what was staged could not be put back (%2).")
            .arg(startName(record), putBack.error().description());
    return comparedWithStart(record, *putBack);
}

QString CleanupRunRecovery::comparedWithStart(const CleanupRunRecord& record, const QString& putBack) const
{
    if (putBack != PutBackNote::leftAsItWasText)
        return putBack;
    return PutBackNote::of(m_services.git, record.worktreePath, record.filesAtStart, startName(record), std::nullopt,
                           PutBackNote::LastStop::fullStop, UntouchedByRemoval::changedAfterStop(record, m_services.records));
}

std::optional<CleanupRunRecovery::Push> CleanupRunRecovery::pushOf(const CleanupRunRecord& record) const
{
    if (!record.recoveryBranch)
        return Push::none;
    if (record.pushed)
        return Push::reached;
    if (!record.remoteName)
        return Push::none;
    const std::optional<QString> pushedCommit = record.preservedCommitSHA ? record.preservedCommitSHA : record.originalHeadSHA;
    // Cut short between the push and its record: git notes a successful push in the remote-tracking
    // branch.
    // `rev-parse --verify --quiet` exits 1 where the ref is not there.
    const auto tracked = m_services.git.run(
        {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
         QStringLiteral("refs/remotes/%1/%2^{commit}").arg(*record.remoteName, *record.recoveryBranch)},
        record.repositoryRoot, queryTimeout);
    if (!tracked || (tracked->exitCode != 0 && tracked->exitCode != 1))
        return std::nullopt;
    if (tracked->exitCode == 0 && pushedCommit && tracked->trimmedOutput() == *pushedCommit)
        return Push::reached;
    if (record.stage != CleanupStage::pushing)
        return Push::none;
    // Cut short during the push: the remote may hold the branch while the remote-tracking one was
    // never written (git pushes first). Only the remote can tell.
    // The remote's name comes from the repository: never read as an option.
    const auto listed = m_services.git.run({QStringLiteral("ls-remote"), QStringLiteral("--heads"), QStringLiteral("--"),
                                            *record.remoteName, QStringLiteral("refs/heads/") + *record.recoveryBranch},
                                           record.repositoryRoot, remoteTimeout, /*usesNetwork=*/true);
    if (!listed || listed->exitCode != 0)
        return Push::unknown;
    for (const QByteArray& line : listed->standardOutput.split('\n')) {
        if (pushedCommit && line.startsWith(pushedCommit->toLatin1() + '\t'))
            return Push::reached;
    }
    return Push::none;
}
