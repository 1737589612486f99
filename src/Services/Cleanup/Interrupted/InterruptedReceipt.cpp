// Interrupted runs: where a cut-short run's work is, and the receipts the next start stores.
#include "Services/Cleanup/Interrupted/InterruptedReceipt.h"

#include "Services/Cleanup/AdvisedCommand.h"
#include "Services/Cleanup/Interrupted/GoneRepository.h"
#include "Services/Cleanup/Interrupted/RecordedCommits.h"
#include "Shared/Formatting/Sentences.h"

#include <QStringList>

namespace {

using Push = InterruptedReceipt::Push;

QString shortCommit(const QString& sha)
{
    return sha.left(12);
}

// Where the work of the run is, apart from the worktree itself.
QString whereTheWorkIs(const CleanupRunRecord& record, bool recoveryBranchExists, Push push)
{
    const bool pushed = push == Push::reached;
    QStringList sentences;
    // A run that commits nothing pushes the commit it started from.
    const std::optional<QString> held = record.preservedCommitSHA ? record.preservedCommitSHA
                                                                  : push != Push::none ? record.originalHeadSHA : std::nullopt;
    if (held && record.recoveryBranch) {
        const QString& branch = *record.recoveryBranch;
        const QString commit = shortCommit(*held);
        const QString remote = record.remoteName.value_or(QStringLiteral("origin"));
        // "The work", unless the run committed only the index as staged.
        const QString work = RecordedCommits::subject(record);
        if (push == Push::unknown && recoveryBranchExists)
            sentences << QStringLiteral("%1 is committed on the local recovery branch %2 (commit %3); whether its push "
                                        "reached the remote %4 could not be checked.")
                             .arg(work, branch, commit, remote);
        else if (push == Push::unknown)
            sentences << QStringLiteral("%1 was committed as %2, on a recovery branch that is gone here; whether its "
                                        "push reached the remote %3 could not be checked.")
                             .arg(work, commit, remote);
        else if (pushed)
            sentences << QStringLiteral("%1 is on the remote branch %2/%3 (commit %4).").arg(work, remote, branch, commit);
        else if (recoveryBranchExists)
            sentences << QStringLiteral("%1 is committed on the local recovery branch %2 (commit %3); it was not pushed.")
                             .arg(work, branch, commit);
        else
            sentences << QStringLiteral("%1 was committed as %2, on a recovery branch that is gone.").arg(work, commit);
        if (const QString other = RecordedCommits::otherCommit(record); !other.isEmpty())
            sentences << other;
    }
    if (!record.recoveryVaultPaths.isEmpty())
        sentences << QStringLiteral("%1 local-only file(s) were copied to the Recovery Vault.").arg(record.recoveryVaultPaths.size());
    return Sentences::joined(sentences);
}

// The receipt of a record of which nothing about the branch as it stands can be asked: all is
// said of when the run stopped, in `note`.
CleanupReceipt unchecked(const CleanupRunRecord& record, const QString& note)
{
    CleanupRunRecord asStopped = record;
    asStopped.recoveryBranch.reset();
    asStopped.recoveryVaultPaths.clear();
    CleanupReceipt receipt = InterruptedReceipt::of(asStopped, note, false, Push::none, false);
    receipt.recoveryVaultPaths = record.recoveryVaultPaths;
    return receipt;
}

} // namespace

bool InterruptedReceipt::reachedRemoval(CleanupStage stage)
{
    return stage == CleanupStage::removingWorktree || stage == CleanupStage::verifyingDeletion;
}

CleanupReceipt InterruptedReceipt::of(const CleanupRunRecord& record, const QString& worktreeNote, bool recoveryBranchExists,
                                      Push push, bool worktreeGone)
{
    CleanupReceipt receipt;
    receipt.schemaVersion = 1;
    receipt.id = record.id;
    receipt.date = record.date;
    receipt.repositoryName = record.repositoryName;
    receipt.repositoryRoot = record.repositoryRoot;
    receipt.worktreePath = record.worktreePath;
    receipt.originalBranch = record.originalBranch;
    receipt.originalHeadSHA = record.originalHeadSHA;
    receipt.safety = record.safety;
    receipt.sizeBeforeBytes = record.sizeBeforeBytes;
    if (recoveryBranchExists)
        receipt.recoveryBranch = record.recoveryBranch;
    receipt.preservedCommitSHA = record.preservedCommitSHA;
    receipt.stagedCommitSHA = record.stagedCommitSHA;
    receipt.remoteHost = record.remoteHost;
    receipt.pullRequestURL = record.pullRequestURL;
    receipt.pullRequestNumber = record.pullRequestNumber;
    receipt.recoveryVaultPaths = record.recoveryVaultPaths;
    receipt.removalSucceeded = worktreeGone && reachedRemoval(record.stage);
    receipt.reclaimedBytes = receipt.removalSucceeded ? record.sizeBeforeBytes : 0;
    QStringList summary{QStringLiteral("Tallowmere stopped before this cleanup finished, during \u201c%1\u201d.").arg(title(record.stage))};
    if (const QString work = whereTheWorkIs(record, recoveryBranchExists, push); !work.isEmpty())
        summary << work;
    summary << worktreeNote;
    receipt.errorSummary = Sentences::joined(summary);
    receipt.finalStage = record.stage;
    receipt.outcome = CleanupOutcome::interrupted;
    return receipt;
}

CleanupReceipt InterruptedReceipt::repositoryGone(const CleanupRunRecord& record)
{
    return unchecked(record, GoneRepository::note(record));
}

CleanupReceipt InterruptedReceipt::repositoryMissing(const CleanupRunRecord& record)
{
    CleanupReceipt receipt = unchecked(record, GoneRepository::unreachableNote(record));
    // Last, and with no full stop: one would be typed with it.
    receipt.errorSummary = receipt.errorSummary.text().value_or(QString())
                         + QStringLiteral(" In the repository's new folder, run: ") + GoneRepository::repairCommand(record);
    // A notice of its own: the record stays until the worktree is put back, and its receipt then
    // carries its id.
    receipt.id = QUuid::createUuid();
    return receipt;
}

CleanupReceipt InterruptedReceipt::leftOverLock(const CleanupRunRecord& record, const QString& lock, bool recoveryBranchExists,
                                                Push push)
{
    const QString note =
        QStringLiteral("The worktree could not be put back yet: %1 was left by a git that stopped with the machine (it is "
                       "older than the machine's last start), and git does nothing in the worktree while it is there. When "
                       "no git is at work in the repository, delete it, and the next start of Tallowmere puts the worktree "
                       "back.")
            .arg(lock);
    CleanupReceipt receipt = of(record, note, recoveryBranchExists, push, false);
    // Last, and with no full stop: one would be typed with it.
    receipt.errorSummary = receipt.errorSummary.text().value_or(QString()) + QStringLiteral(" To delete it, run: rm -f -- ")
                         + AdvisedCommand::quoted(lock);
    // A notice of its own: the record stays until the worktree is put back, and its receipt then
    // carries its id.
    receipt.id = QUuid::createUuid();
    return receipt;
}
