// The checks just before a worktree's removal, the removal, and the check that the worktree is gone.
#include "Services/Cleanup/Run/WorktreeRemoval.h"

#include "Services/Cleanup/Interrupted/WorktreeEntryStates.h"
#include "Services/Cleanup/RemovalChecks/PartialRemoval.h"
#include "Services/Cleanup/RemovalChecks/VaultedFilesCheck.h"
#include "Services/Cleanup/Run/UncheckedOutIndex.h"
#include "Services/FileSystem/DirectorySizeScanner.h"

#include <QSet>

namespace {

// Named in the failure; the rest are counted.
constexpr qsizetype namedFiles = 3;

QString changedSinceCopiedText(const QStringList& paths)
{
    QString text = QStringLiteral("Files changed after the Recovery Vault copied them: ")
                   + paths.mid(0, namedFiles).join(QStringLiteral(", "));
    if (paths.size() > namedFiles)
        text += QStringLiteral(" and ") + QString::number(paths.size() - namedFiles) + QStringLiteral(" more");
    return text + QLatin1Char('.');
}

} // namespace

WorktreeRemoval::WorktreeRemoval(Services services, const CleanupPlan& plan, CleanupRunJournal& journal)
    : m_services(services), m_plan(plan), m_journal(journal)
{
}

QStringList WorktreeRemoval::keptUntracked(const CleanupPlan& plan, const std::vector<RecoveryVaultEntry>& archived)
{
    QSet<QString> untracked;
    for (const IgnoredEntry& entry : plan.filesToArchive) {
        if (entry.isUntracked)
            untracked.insert(entry.relativePath);
    }
    QStringList kept;
    for (const RecoveryVaultEntry& entry : archived) {
        if (untracked.contains(entry.relativePath))
            kept.append(entry.relativePath);
    }
    return kept;
}

Result<void> WorktreeRemoval::remove(const Preserved& preserved, const StageReport& report)
{
    report(CleanupStage::removingWorktree);
    if (auto unchanged = m_services.preRemovalCheck.assertUnchangedExceptPreservation(m_plan, preserved.ignoredAtStart);
        !unchanged)
        return unchanged;
    // The vault's copies are all that is left of these files once git removed the worktree.
    if (!m_plan.filesToArchive.isEmpty()) {
        const QStringList changed = VaultedFilesCheck::changedSinceArchived(m_plan.worktree.path, preserved.vaultEntries,
                                                                            m_plan.filesToArchive);
        if (!changed.isEmpty())
            return std::unexpected(Failure(TallowmereError::worktreeActive(m_plan.worktree.path, changedSinceCopiedText(changed))));
    }
    // A plan made before the worktree was sized would record nothing reclaimed.
    if (m_plan.worktree.sizeBytes <= 0) {
        if (const auto measured = DirectorySizeScanner::scan(m_plan.worktree.path))
            m_measuredBytes = measured->totalBytes;
    }
    // Git refuses a worktree without an index as modified. A later start puts back the index the
    // run wrote: while it writes one, the record names no index as the run left it (the one there
    // is the run's), and then the one written.
    const auto index = UncheckedOutIndex::writeWhereMissing(m_services.git, m_plan.worktree.path, [this] {
        m_journal.update([](CleanupRunRecord& record) { record.indexLeftDigest.reset(); });
    });
    if (!index)
        return std::unexpected(index.error());
    // What a later start compares with, to tell a worktree git never began to delete.
    m_journal.updateWithEntries(WorktreeEntryStates::take(m_plan.worktree.path), [&](CleanupRunRecord& record) {
        if (*index)
            record.indexLeftDigest = (*index)->digest();
        record.removalStarted = true;
    });
    if (auto removed = m_services.steps.removeWorktree(m_plan, preserved.keptUntracked); !removed) {
        if (*index)
            (*index)->remove(m_services.git);
        // Git drops its record of the worktree even when it stops part-way: say what is left.
        const auto* refused = removed.error().as<TallowmereError::WorktreeRemovalFailed>();
        const bool pushed = preserved.pushed && m_plan.remoteName;
        m_partialRemoval = PartialRemoval::describe(
            {.worktreePath = m_plan.worktree.path,
             .repositoryRoot = m_plan.worktree.repositoryRoot,
             .branch = m_plan.worktree.branch,
             .remoteBranch = pushed ? std::optional(*m_plan.remoteName + QLatin1Char('/') + m_plan.recoveryBranch) : std::nullopt,
             .localBranch = pushed ? std::optional(m_plan.recoveryBranch) : std::nullopt,
             .commit = preserved.commit,
             .vaultFiles = static_cast<qsizetype>(preserved.vaultEntries.size())},
            refused ? refused->message : removed.error().description());
        // Git refused before it deleted anything: the worktree is whole and may be put back. Its
        // entries go: what changed since they were taken changed while the run was at work, not
        // after it stopped.
        if (!m_partialRemoval)
            m_journal.updateWithEntries(std::nullopt, [](CleanupRunRecord& record) { record.removalStarted = false; });
        return removed;
    }

    report(CleanupStage::verifyingDeletion);
    if (auto gone = m_services.steps.verifyRemoval(m_plan); !gone)
        return gone;
    m_verified = true;
    return {};
}
