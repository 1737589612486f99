// Cleanup run: the stages in their order, the put-back after a failure, and the receipt.
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"

#include "Services/Cleanup/DraftPullRequest/DraftPullRequestText.h"
#include "Services/Cleanup/PutBack/IndexAsLeft.h"
#include "Services/Cleanup/PutBack/KeptIndexVersions.h"
#include "Services/Cleanup/PutBack/PutBackNote.h"
#include "Services/Cleanup/PutBack/SpaceReserve.h"
#include "Services/Cleanup/ReadThroughFilters.h"
#include "Services/Cleanup/RemovalChecks/GainedWorkCheck.h"
#include "Services/Cleanup/Run/RecoveryBranchPush.h"
#include "Services/Cleanup/Run/RunReceipt.h"
#include "Services/Cleanup/Run/StagedChanges.h"
#include "Services/Cleanup/Run/UncheckedOutIndex.h"
#include "Shared/Formatting/Sentences.h"
#include "Shared/Logging/Log.h"

#include <QFileInfo>
#include <QUuid>

using namespace std::chrono_literals;

namespace {

constexpr Seconds headTimeout = 20s;

const QString preflightFailedText = QStringLiteral("Preflight failed.");

QString fileCount(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" file(s)");
}

} // namespace

PreserveAndCleanRun::PreserveAndCleanRun(Services services, const CleanupPlan& plan, ProgressHandler progress)
    : m_services(services),
      m_plan(plan),
      m_progress(std::move(progress)),
      m_journal(services.runRecords, services.clock),
      m_removal({.preRemovalCheck = services.preRemovalCheck, .steps = services.steps, .git = services.git}, m_plan, m_journal)
{
}

CleanupReceipt PreserveAndCleanRun::run()
{
    report(CleanupStage::preflight);
    const CleanupPreflight::Verdict verdict = m_services.preflight.evaluate(
        m_plan.worktree, m_plan.requiresPreservation(),
        {.waitingFor = [this](const QString& words) { report(CleanupStage::preflight, words); }, .followsReview = true,
         .opensDraft = m_plan.createPullRequest, .recoveryBranch = m_plan.recoveryBranch});
    const CleanupPreflightReport& preflight = verdict.report;
    // Another worktree's run may have taken the name since the review; chosen before anything changes.
    if (preflight.recoveryBranch)
        m_plan.recoveryBranch = *preflight.recoveryBranch;
    // A commit the remote did not confirm is pushed like unpushed work.
    m_preserves = m_plan.requiresPreservation() || preflight.pushesUnconfirmedCommit;
    const bool preserves = m_preserves;

    // A run stopped here changed nothing: its receipt goes back to the caller only.
    if (!preflight.passed || !preflight.fingerprint)
        return receipt(CleanupStage::failed, CleanupOutcome::failed, preflight.failures.value(0, preflightFailedText));
    // The plan's worktree may be hours old: one that preserves nothing checks what it gained since,
    // its files under the repository's own filters read as the review read them.
    if (!preserves && verdict.inspected) {
        Worktree inspected = *verdict.inspected;
        const auto status = ReadThroughFilters::asGitAddReads(m_services.git, inspected.path, inspected.status);
        if (!status)
            return receipt(CleanupStage::failed, CleanupOutcome::failed, ReadThroughFilters::unreadText(status.error()));
        inspected.status = *status;
        if (const auto stop = GainedWorkCheck::stop(m_plan, inspected))
            return receipt(CleanupStage::failed, CleanupOutcome::failed, *stop);
    }

    m_remoteCopyNote = preflight.remoteCopyAsOfLastFetch;
    m_ignoredAtStart = verdict.inspected ? verdict.inspected->ignoredEntries : m_plan.worktree.ignoredEntries;
    const auto done = preserveArchiveAndRemove(preflight);
    if (done)
        return finish(Ending::completed, std::nullopt);
    QString summary = m_removal.partialRemoval().value_or(m_pushSummary.value_or(done.error().description()));
    // Not once git took the folder: there is nothing left to put back.
    if (m_leftStart && !m_removal.verified() && !m_removal.partialRemoval() && QFileInfo::exists(m_plan.worktree.path))
        putWorktreeBack();
    if (m_worktreeNote)
        summary = Sentences::joined({summary, *m_worktreeNote});
    if (m_removal.verified()) {
        return finish(Ending::removedButRemoteUnverified,
                      Sentences::joined({QStringLiteral("The worktree was removed, but its preserved work could not be "
                                                        "verified on the remote again: ")
                                             + summary,
                                         QStringLiteral("The recovery branch ") + m_recoveryBranch.value_or(m_plan.recoveryBranch)
                                             + QStringLiteral(" is still in the repository.")}));
    }
    return finish(Ending::failed, summary);
}

Result<void> PreserveAndCleanRun::preserveArchiveAndRemove(const CleanupPreflightReport& preflight)
{
    const bool preserves = m_preserves;
    if (auto recorded = m_journal.begin(m_plan, DraftPullRequestText::pullRequestHost(m_plan)); !recorded)
        return std::unexpected(recorded.error());
    // The record names the recovery branch of every run that may leave the worktree on it.
    if (preserves && !m_plan.requiresPreservation())
        m_journal.update([&](CleanupRunRecord& record) { record.recoveryBranch = m_plan.recoveryBranch; });
    if (preserves) {
        if (auto preserved = preserve(preflight); !preserved)
            return preserved;
    }

    if (!m_plan.filesToArchive.isEmpty()) {
        report(CleanupStage::archivingLocalFiles, fileCount(m_plan.filesToArchive.size()));
        if (!m_services.vault)
            return std::unexpected(Failure(TallowmereError::recoveryVaultFailure(QStringLiteral("The Recovery Vault is not available."))));
        // The batch is named by an identifier of its own, not by the receipt's.
        const auto archived = m_services.vault->archive(m_plan.filesToArchive, m_plan.worktree.path,
                                                        m_plan.worktree.repositoryName, QUuid::createUuid(),
                                                        m_plan.retentionDays);
        if (!archived)
            return std::unexpected(archived.error());
        for (const RecoveryVaultEntry& entry : *archived)
            m_vaultPaths.append(entry.storedPath);
        m_vaultEntries = *archived;
        m_keptUntracked = WorktreeRemoval::keptUntracked(m_plan, *archived);
        m_journal.update([&](CleanupRunRecord& record) { record.recoveryVaultPaths = m_vaultPaths; });
    }

    const WorktreeRemoval::Preserved preserved{.ignoredAtStart = m_ignoredAtStart,
                                               .vaultEntries = m_vaultEntries,
                                               .keptUntracked = m_keptUntracked,
                                               .pushed = m_pushed,
                                               .commit = m_preservedCommit};
    if (auto removed = m_removal.remove(preserved, [this](CleanupStage stage) { report(stage); }); !removed)
        return removed;

    // Once more after the removal: the remote copy is now the only one outside the repository.
    if (preserves)
        return m_services.steps.verifyRemote(m_plan, m_plan.recoveryBranch, m_preservedCommit);
    return {};
}

Result<void> PreserveAndCleanRun::preserve(const CleanupPreflightReport& preflight)
{
    const QString& path = m_plan.worktree.path;

    report(CleanupStage::creatingRecoveryBranch, m_plan.recoveryBranch);
    // Compared with the files once the worktree is put back: only then may the run say it left
    // them as they were. Taken before the fingerprint, which vouches that they are as reviewed.
    auto files = WorktreeFileStates::take(m_services.git, path);
    if (!files)
        return std::unexpected(files.error());
    // Nothing may be committed or pushed that the preflight did not see.
    if (m_services.preflight.fingerprint(m_plan.worktree) != *preflight.fingerprint)
        return std::unexpected(Failure(TallowmereError::worktreeChangedAfterReview(path)));
    m_filesAtStart = std::move(*files);
    // Kept before anything changes, so that a run that stops can give the index back exactly,
    // also after the end of the program: the record keeps it too.
    auto index = IndexSnapshot::take(m_services.git, path);
    if (!index)
        return std::unexpected(index.error());
    m_indexAtStart = std::move(*index);
    if (auto kept = m_journal.keepIndexSnapshot(*m_indexAtStart); !kept)
        return kept;
    // Once the run stages, the snapshot alone names what the user had staged; git's gc would prune
    // it. Named in the record first, so that the ref goes with it. Without an index nothing was
    // staged, and git would write one to keep its tree.
    if (m_indexAtStart->bytes()) {
        m_keptVersionsRef = KeptIndexVersions::refName(m_journal.id().value_or(QUuid::createUuid()));
        m_journal.update([&](CleanupRunRecord& record) { record.keptIndexRef = m_keptVersionsRef; });
        if (auto kept = KeptIndexVersions::keep(m_services.git, path, *m_keptVersionsRef); !kept)
            return kept;
    }
    // Room to go back in should the disk fill up meanwhile; given back at the end of the run.
    if (auto reserved = SpaceReserve::make(m_indexAtStart->path(), m_indexAtStart->bytes().value_or(QByteArray()).size());
        !reserved)
        return reserved;
    m_recoveryBranchExisted = m_services.steps.recoveryBranchExists(m_plan);
    m_journal.update([&](CleanupRunRecord& record) {
        record.recoveryBranchExistedBefore = m_recoveryBranchExisted;
        record.filesAtStart = m_filesAtStart;
    });
    // From here on, a run that ends with the worktree in place puts it back: even a failed
    // switch may have moved HEAD (a post-checkout hook fails after git switched).
    m_leftStart = true;
    const auto branch = m_services.steps.createRecoveryBranch(m_plan);
    if (!branch)
        return std::unexpected(branch.error());
    m_recoveryBranch = *branch;

    const QStringList paths = m_plan.pathsToCommit();
    if (!paths.isEmpty()) {
        // Files staged in a worktree git never checked out would be committed without HEAD's
        // files; the put-back removes that index again with the rest of the run's index.
        if (auto index = UncheckedOutIndex::writeWhereMissing(m_services.git, path); !index)
            return std::unexpected(index.error());
        const auto staged = StagedChanges::read(m_services.git, path);
        if (!staged)
            return std::unexpected(staged.error());
        // Staging those files anew would replace the only copy of their staged version.
        if (!staged->versionsOnlyInIndex(paths).isEmpty()) {
            const QString message = StagedChanges::stagedCommitMessage(m_plan.commitMessage);
            // Named first, so that a commit git finishes after the program ended is known for this one.
            m_journal.update([&](CleanupRunRecord& record) { record.stagedCommitMessage = message; });
            if (auto committed = commit(message, Commit::stagedVersions); !committed)
                return committed;
        }
        report(CleanupStage::staging, fileCount(paths.size()));
        if (const QStringList toStage = staged->toStage(m_plan.trackedPathsToCommit, m_plan.untrackedPathsToCommit);
            !toStage.isEmpty()) {
            if (auto added = m_services.steps.stage(toStage, path); !added)
                return added;
        }
        // What git add stored may equal HEAD (a filter, line endings): then there is nothing to
        // commit, and the run goes on as a plan that commits nothing.
        const auto differs = m_services.steps.hasStagedChanges(path);
        if (!differs)
            return std::unexpected(differs.error());
        if (*differs) {
            if (auto committed = commit(m_plan.commitMessage, Commit::files); !committed)
                return committed;
        }
    }

    const auto head = m_committed ? m_preservedCommit
                                  : m_services.git.optionalString({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, path,
                                                                  headTimeout);

    // The run writes the index no more: what is there from now on and differs was done by someone else.
    m_indexLeftDigest = IndexAsLeft::digest(m_services.git, path);
    m_journal.update([&](CleanupRunRecord& record) { record.indexLeftDigest = m_indexLeftDigest; });
    const std::optional<QString> destination = m_services.steps.pushDestination(m_plan);
    report(CleanupStage::pushing, destination);
    const auto push = RecoveryBranchPush::push(m_services.steps, m_plan, head, m_services.git.remoteConnectionLimit(),
                                               destination.value_or(QString()), [this](const QString& detail) { report(CleanupStage::pushing, detail); });
    m_pushSummary = push.summary;
    // A push git did not finish may have brought the work to the remote all the same.
    m_pushed = push.pushed || push.onRemote;
    if (m_pushed)
        m_journal.update([](CleanupRunRecord& record) { record.pushed = true; });
    if (!push.pushed) {
        if (push.onRemote)
            m_preservedCommit = head;
        return push.pushed;
    }

    report(CleanupStage::verifyingRemote);
    if (auto verified = m_services.steps.verifyRemote(m_plan, m_plan.recoveryBranch, head); !verified)
        return verified;
    m_preservedCommit = head;

    m_pullRequestWithheld = DraftPullRequestOpener::withheldText(m_plan, preflight);
    if (const auto base = DraftPullRequestOpener::baseToOpen(m_plan, preflight)) {
        report(CleanupStage::creatingPullRequest, *base);
        auto opened = m_services.pullRequests.openPullRequest(m_plan, *preflight.pullRequestTarget, *base, m_preservedCommit);
        if (!opened)
            return std::unexpected(opened.error());
        m_pullRequest = *opened;
        m_journal.update(
            [&](CleanupRunRecord& record) { record.pullRequestURL = opened->url; record.pullRequestNumber = opened->number; });
    }
    return {};
}

Result<void> PreserveAndCleanRun::commit(const QString& message, Commit holding)
{
    report(CleanupStage::committing);
    if (auto committed = m_services.steps.commit(m_plan, message); !committed)
        return committed;
    m_committed = true;
    // The run's own commit is preserved once made; commits the worktree already had only once
    // they are on the remote.
    m_preservedCommit = m_services.git.optionalString({QStringLiteral("rev-parse"), QStringLiteral("HEAD")},
                                                      m_plan.worktree.path, headTimeout);
    if (holding == Commit::stagedVersions)
        m_stagedCommit = m_preservedCommit;
    // In one write: a record that names the commit also tells what it holds.
    m_journal.update([&](CleanupRunRecord& record) {
        record.preservedCommitSHA = m_preservedCommit;
        if (holding == Commit::stagedVersions)
            record.stagedCommitSHA = m_preservedCommit;
    });
    return {};
}

void PreserveAndCleanRun::putWorktreeBack()
{
    const Worktree& worktree = m_plan.worktree;
    const WorktreePutBack::Start start{.worktreePath = worktree.path,
                                       .branch = worktree.branch,
                                       .headCommit = WorktreePutBack::startCommit(worktree.headSHA),
                                       .recoveryBranch = m_plan.recoveryBranch,
                                       .runCommit = m_committed ? m_preservedCommit : std::nullopt,
                                       .recoveryBranchMadeByRun = !m_recoveryBranchExisted,
                                       .pushed = m_pushed,
                                       .indexLeftDigest = m_indexLeftDigest ? m_indexLeftDigest
                                                                            : IndexAsLeft::digest(m_services.git, worktree.path),
                                       .keptVersionsRef = m_keptVersionsRef};
    // Noted first: a put-back cut short after HEAD went back is finished at the next start.
    m_journal.update([&](CleanupRunRecord& record) { record.putBackIndexDigest = start.indexLeftDigest; });
    const WorktreePutBack::Outcome outcome = WorktreePutBack::putBack(m_services.git, start, m_indexAtStart);
    m_worktreeNote = PutBackNote::of(m_services.git, worktree.path, m_filesAtStart,
                                     PutBackNote::startName(worktree.branch, worktree.headSHA), outcome.standing,
                                     PutBackNote::LastStop::asSentence);
    // Only with a record that a later start can read; before the standing, whose command ends the text.
    m_putBackLeftToFinish = outcome.finishableLater && m_services.runRecords && m_services.receipts;
    if (m_putBackLeftToFinish)
        m_worktreeNote = Sentences::joined({PutBackNote::finishedAtNextStartText, *m_worktreeNote});
    if (outcome.keptVersionsNamed) {
        // The receipt names the ref as where the staged versions are: it outlives the record.
        m_keptVersionsNamed = true;
        m_journal.update([](CleanupRunRecord& record) { record.keptIndexRef.reset(); });
    }

    // The receipt names the recovery branch while it holds something of the run's (its commit, or
    // what was pushed) or commits someone else made there. The worktree still on it names it too.
    const bool holdsWork = outcome.recoveryBranchTip && (m_committed || m_pushed || outcome.recoveryBranchTip != start.headCommit);
    if (!outcome.headReturned || holdsWork)
        m_recoveryBranch = m_plan.recoveryBranch;
    else
        m_recoveryBranch.reset();
}

CleanupReceipt PreserveAndCleanRun::finish(Ending ending, const std::optional<QString>& errorSummary)
{
    if (m_indexAtStart)
        SpaceReserve::release(m_indexAtStart->path());
    CleanupReceipt ended;
    switch (ending) {
    case Ending::completed:
        ended = receipt(CleanupStage::completed, CleanupOutcome::succeeded, std::nullopt);
        break;
    case Ending::failed:
        // "Preserved, not removed" is untrue of a worktree git removed in part.
        ended = receipt(CleanupStage::failed,
                        m_preservedCommit && !m_removal.partialRemoval() ? CleanupOutcome::partiallyCompleted : CleanupOutcome::failed,
                        errorSummary);
        break;
    case Ending::removedButRemoteUnverified:
        // Not "partially completed", whose title says the worktree stayed: it is gone. A failure,
        // so that the user is told, with a summary that says what was done and what was not.
        ended = receipt(CleanupStage::failed, CleanupOutcome::failed, errorSummary);
        break;
    }

    // A put-back left to finish keeps the record, which the next start then tells about with a
    // receipt of its own.
    if (m_putBackLeftToFinish)
        ended.id = QUuid::createUuid();
    // The record goes only once the receipt is there to tell about the run in its place.
    const bool stored = m_services.receipts && m_services.receipts->append(ended) && !m_putBackLeftToFinish;
    if (stored)
        m_journal.end();
    // The kept versions go with the record, unless the receipt names them as where staged work is.
    if (m_keptVersionsRef && !m_keptVersionsNamed && (stored || !m_services.runRecords))
        KeptIndexVersions::drop(m_services.git, m_plan.worktree.repositoryRoot, *m_keptVersionsRef);
    if (ending == Ending::completed) {
        report(CleanupStage::completed);
    } else {
        report(CleanupStage::failed, errorSummary);
        qCCritical(Log::cleanup).noquote() << QStringLiteral("Cleanup failed: ") + errorSummary.value_or(QString());
    }
    return ended;
}

CleanupReceipt PreserveAndCleanRun::receipt(CleanupStage finalStage, CleanupOutcome outcome,
                                            const std::optional<QString>& errorSummary) const
{
    CleanupReceipt receipt = RunReceipt::ofPlan(m_plan, m_services.clock);
    // The receipt of a recorded run carries the record's id: a record whose receipt is stored
    // belongs to a run that ended.
    if (const auto recorded = m_journal.id())
        receipt.id = *recorded;
    receipt.recoveryBranch = m_recoveryBranch;
    receipt.preservedCommitSHA = m_preservedCommit;
    receipt.stagedCommitSHA = m_stagedCommit;
    if (m_pullRequest) {
        receipt.pullRequestURL = m_pullRequest->url;
        receipt.pullRequestNumber = m_pullRequest->number;
    }
    receipt.pullRequestWithheld = m_pullRequestWithheld;
    receipt.recoveryVaultPaths = m_vaultPaths;
    // Set only once Git no longer lists the worktree and its folder is gone, whatever came after.
    receipt.removalSucceeded = m_removal.verified();
    if (m_removal.measuredBytes())
        receipt.sizeBeforeBytes = *m_removal.measuredBytes();
    receipt.reclaimedBytes = m_removal.verified() ? receipt.sizeBeforeBytes : 0;
    receipt.errorSummary = errorSummary;
    receipt.remoteCopyNote = m_remoteCopyNote;
    receipt.finalStage = finalStage;
    receipt.outcome = outcome;
    return receipt;
}

void PreserveAndCleanRun::report(CleanupStage stage, const std::optional<QString>& detail)
{
    if (stage != CleanupStage::completed && stage != CleanupStage::failed)
        m_journal.update([stage](CleanupRunRecord& record) { record.stage = stage; });
    if (m_progress)
        m_progress(CleanupProgress{stage, detail});
}
