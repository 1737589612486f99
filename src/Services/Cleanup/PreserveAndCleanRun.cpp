#include "Services/Cleanup/PreserveAndCleanRun.h"

#include "Services/Cleanup/DraftPullRequestText.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Shared/Foundation/Json.h"
#include "Shared/Logging/Log.h"

#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr Seconds headTimeout = 20s;

const QString preflightFailedText = QStringLiteral("Preflight failed.");

QString fileCount(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" file(s)");
}

// Whether the worktree as Git shows it now holds anything that removal without a preservation
// commit and push would lose, by the same rule a plan applies to the worktree it was made from.
bool holdsWorkToPreserve(const Worktree& inspected)
{
    CleanupPlan fresh;
    fresh.worktree = inspected;
    fresh.trackedPathsToCommit = inspected.status.changedPaths;
    fresh.untrackedPathsToCommit = inspected.status.untrackedPaths;
    return fresh.requiresPreservation();
}

// Whether the worktree now holds an ignored entry that the review never saw, other than rebuildable
// output. Git removes ignored files with the worktree: such a file was neither offered for the
// Recovery Vault nor listed among what disappears.
bool gainedIgnoredEntries(const Worktree& reviewed, const Worktree& inspected)
{
    QSet<QString> seen;
    for (const IgnoredEntry& entry : reviewed.ignoredEntries)
        seen.insert(entry.relativePath);
    return std::ranges::any_of(inspected.ignoredEntries, [&seen](const IgnoredEntry& entry) {
        return entry.classification != IgnoredEntryClass::rebuildable && !seen.contains(entry.relativePath);
    });
}

CleanupReceipt planReceipt(const CleanupPlan& plan, const Clock& clock)
{
    const Worktree& worktree = plan.worktree;
    CleanupReceipt receipt;
    receipt.schemaVersion = 1;
    receipt.id = QUuid::createUuid();
    // Stored with whole seconds: the receipt returned says the same as the one stored.
    receipt.date = Json::wholeSeconds(clock.now());
    receipt.repositoryName = worktree.repositoryName;
    receipt.repositoryRoot = worktree.repositoryRoot;
    receipt.worktreePath = worktree.path;
    receipt.originalBranch = worktree.branch;
    receipt.originalHeadSHA = worktree.headSHA;
    receipt.safety = worktree.safety;
    receipt.sizeBeforeBytes = worktree.sizeBytes;
    // The host that received the work: that of the plan's remote, which need not be the first one.
    receipt.remoteHost = DraftPullRequestText::pullRequestHost(plan);
    return receipt;
}

} // namespace

PreserveAndCleanRun::PreserveAndCleanRun(Services services, const CleanupPlan& plan, ProgressHandler progress)
    : m_services(services), m_plan(plan), m_progress(std::move(progress)), m_journal(services.runRecords, services.clock)
{
}

CleanupReceipt PreserveAndCleanRun::refusal(const CleanupPlan& plan, const Clock& clock)
{
    CleanupReceipt receipt = planReceipt(plan, clock);
    receipt.errorSummary = anotherCleanupRunningSummary;
    receipt.finalStage = CleanupStage::failed;
    receipt.outcome = CleanupOutcome::failed;
    return receipt;
}

CleanupReceipt PreserveAndCleanRun::run()
{
    report(CleanupStage::preflight);
    const bool preserves = m_plan.requiresPreservation();
    const CleanupPreflight::Verdict verdict = m_services.preflight.evaluate(m_plan.worktree, preserves);
    const CleanupPreflightReport& preflight = verdict.report;

    // A run stopped here changed nothing: its receipt goes back to the caller only.
    if (!preflight.passed || !preflight.fingerprint)
        return receipt(CleanupStage::failed, CleanupOutcome::failed, preflight.failures.value(0, preflightFailedText));
    // The plan's worktree may be hours old. A plan that preserves nothing must not remove a
    // worktree that has since gained work, or ignored files the review did not list: they would go
    // with it. (A plan that preserves compares fingerprints before it changes anything, which
    // catches both.)
    if (!preserves && verdict.inspected
        && (holdsWorkToPreserve(*verdict.inspected) || gainedIgnoredEntries(m_plan.worktree, *verdict.inspected)))
        return receipt(CleanupStage::failed, CleanupOutcome::failed, unpreservedWorkText);

    m_ignoredAtStart = verdict.inspected ? verdict.inspected->ignoredEntries : m_plan.worktree.ignoredEntries;
    const auto done = preserveArchiveAndRemove(preflight);
    if (done)
        return finish(Ending::completed, std::nullopt);
    QString summary = done.error().description();
    // Not once git took the folder: there is nothing left to put back.
    if (m_leftStart && !m_removalVerified && QFileInfo::exists(m_plan.worktree.path))
        putWorktreeBack();
    if (m_worktreeNote)
        summary += QLatin1Char(' ') + *m_worktreeNote;
    if (m_removalVerified) {
        return finish(Ending::removedButRemoteUnverified,
                      QStringLiteral("The worktree was removed, but its preserved work could not be verified on the "
                                     "remote again: ")
                          + summary + QStringLiteral(" The recovery branch ") + m_recoveryBranch.value_or(m_plan.recoveryBranch)
                          + QStringLiteral(" is still in the repository."));
    }
    return finish(Ending::failed, summary);
}

Result<void> PreserveAndCleanRun::preserveArchiveAndRemove(const CleanupPreflightReport& preflight)
{
    const bool preserves = m_plan.requiresPreservation();
    if (auto recorded = m_journal.begin(m_plan, DraftPullRequestText::pullRequestHost(m_plan)); !recorded)
        return std::unexpected(recorded.error());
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
        m_journal.update([&](CleanupRunRecord& record) { record.recoveryVaultPaths = m_vaultPaths; });
    }

    report(CleanupStage::removingWorktree);
    if (auto unchanged = m_services.preRemovalCheck.assertUnchangedExceptPreservation(m_plan, m_ignoredAtStart);
        !unchanged)
        return unchanged;
    // A plan made before the worktree was sized would record nothing reclaimed.
    if (m_plan.worktree.sizeBytes <= 0) {
        if (const auto measured = DirectorySizeScanner::scan(m_plan.worktree.path))
            m_measuredBytes = measured->totalBytes;
    }
    if (auto removed = m_services.steps.removeWorktree(m_plan); !removed)
        return removed;

    report(CleanupStage::verifyingDeletion);
    if (auto gone = m_services.steps.verifyRemoval(m_plan); !gone)
        return gone;
    m_removalVerified = true;

    // Once more after the removal: the remote copy is now the only one outside the repository.
    if (preserves)
        return m_services.steps.verifyRemote(m_plan, m_plan.recoveryBranch, m_preservedCommit);
    return {};
}

Result<void> PreserveAndCleanRun::preserve(const CleanupPreflightReport& preflight)
{
    const QString& path = m_plan.worktree.path;

    report(CleanupStage::creatingRecoveryBranch, m_plan.recoveryBranch);
    // Nothing may be committed or pushed that the preflight did not see.
    if (m_services.preflight.fingerprint(m_plan.worktree) != *preflight.fingerprint)
        return std::unexpected(Failure(TallowmereError::worktreeChangedAfterReview(path)));
    // Kept before anything changes, so that a run that stops can give the index back exactly,
    // also after the end of the program: the record keeps it too.
    auto index = IndexSnapshot::take(m_services.git, path);
    if (!index)
        return std::unexpected(index.error());
    m_indexAtStart = std::move(*index);
    if (auto kept = m_journal.keepIndexSnapshot(*m_indexAtStart); !kept)
        return kept;
    m_recoveryBranchExisted = m_services.steps.recoveryBranchExists(m_plan);
    m_journal.update([&](CleanupRunRecord& record) { record.recoveryBranchExistedBefore = m_recoveryBranchExisted; });
    // From here on, a run that ends with the worktree in place puts it back: even a failed
    // switch may have moved HEAD (a post-checkout hook fails after git switched).
    m_leftStart = true;
    const auto branch = m_services.steps.createRecoveryBranch(m_plan);
    if (!branch)
        return std::unexpected(branch.error());
    m_recoveryBranch = *branch;

    const QStringList paths = m_plan.pathsToCommit();
    if (!paths.isEmpty()) {
        report(CleanupStage::staging, fileCount(paths.size()));
        if (auto staged = m_services.steps.stage(paths, path); !staged)
            return staged;
        report(CleanupStage::committing);
        if (auto committed = m_services.steps.commit(m_plan); !committed)
            return committed;
        m_committed = true;
    }

    const auto head = m_services.git.optionalString({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, path, headTimeout);
    // The run's own commit is preserved once made; commits the worktree already had only once
    // they are on the remote.
    if (m_committed) {
        m_preservedCommit = head;
        m_journal.update([&](CleanupRunRecord& record) { record.preservedCommitSHA = m_preservedCommit; });
    }

    report(CleanupStage::pushing, m_plan.remoteName);
    if (auto pushed = m_services.steps.push(m_plan, m_plan.recoveryBranch); !pushed)
        return pushed;
    m_pushed = true;
    m_journal.update([](CleanupRunRecord& record) { record.pushed = true; });

    report(CleanupStage::verifyingRemote);
    if (auto verified = m_services.steps.verifyRemote(m_plan, m_plan.recoveryBranch, head); !verified)
        return verified;
    m_preservedCommit = head;

    if (m_plan.createPullRequest && preflight.resolvedBaseBranch) {
        const QString& base = *preflight.resolvedBaseBranch;
        report(CleanupStage::creatingPullRequest, base);
        auto opened = m_services.pullRequests.openPullRequest(m_plan, base, m_preservedCommit);
        if (!opened)
            return std::unexpected(opened.error());
        m_pullRequest = *opened;
        m_journal.update([&](CleanupRunRecord& record) {
            record.pullRequestURL = opened->url;
            record.pullRequestNumber = opened->number;
        });
    }
    return {};
}

void PreserveAndCleanRun::putWorktreeBack()
{
    const Worktree& worktree = m_plan.worktree;
    const WorktreePutBack::Start start{.worktreePath = worktree.path,
                                       .branch = worktree.branch,
                                       .headCommit = worktree.headSHA.value_or(QString()),
                                       .recoveryBranch = m_plan.recoveryBranch,
                                       .runCommit = m_committed ? m_preservedCommit : std::nullopt,
                                       .recoveryBranchMadeByRun = !m_recoveryBranchExisted,
                                       .pushed = m_pushed};
    const WorktreePutBack::Outcome outcome = WorktreePutBack::putBack(m_services.git, start, m_indexAtStart);
    m_worktreeNote = outcome.standing.value_or(leftAsItWasText);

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
    CleanupReceipt ended;
    switch (ending) {
    case Ending::completed:
        ended = receipt(CleanupStage::completed, CleanupOutcome::succeeded, std::nullopt);
        break;
    case Ending::failed:
        ended = receipt(CleanupStage::failed,
                        m_preservedCommit ? CleanupOutcome::partiallyCompleted : CleanupOutcome::failed, errorSummary);
        break;
    case Ending::removedButRemoteUnverified:
        // Not "partially completed", whose title says the worktree stayed: it is gone. A failure,
        // so that the user is told, with a summary that says what was done and what was not.
        ended = receipt(CleanupStage::failed, CleanupOutcome::failed, errorSummary);
        break;
    }

    // The record goes only once the receipt is there to tell about the run in its place.
    if (m_services.receipts && m_services.receipts->append(ended))
        m_journal.end();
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
    CleanupReceipt receipt = planReceipt(m_plan, m_services.clock);
    // The receipt of a recorded run carries the record's id: a record whose receipt is stored
    // belongs to a run that ended.
    if (const auto recorded = m_journal.id())
        receipt.id = *recorded;
    receipt.recoveryBranch = m_recoveryBranch;
    receipt.preservedCommitSHA = m_preservedCommit;
    if (m_pullRequest) {
        receipt.pullRequestURL = m_pullRequest->url;
        receipt.pullRequestNumber = m_pullRequest->number;
    }
    receipt.recoveryVaultPaths = m_vaultPaths;
    // Set only once Git no longer lists the worktree and its folder is gone, whatever came after.
    receipt.removalSucceeded = m_removalVerified;
    if (m_measuredBytes)
        receipt.sizeBeforeBytes = *m_measuredBytes;
    receipt.reclaimedBytes = m_removalVerified ? receipt.sizeBeforeBytes : 0;
    receipt.errorSummary = errorSummary;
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
