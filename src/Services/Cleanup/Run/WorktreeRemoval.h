// The removal of a worktree with the checks that must hold just before it.
#pragma once

#include "Models/CleanupStage.h"
#include "Models/IgnoredEntry.h"
#include "Models/RecoveryVaultEntry.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/Interrupted/CleanupRunJournal.h"
#include "Services/Cleanup/RemovalChecks/PreRemovalCheck.h"
#include "Services/Cleanup/Run/CleanupGitSteps.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The last stages of a run, once its work is preserved: the re-check that nothing but the
// preservation changed the worktree (`PreRemovalCheck`), the last look at what the Recovery Vault
// copied (`VaultedFilesCheck`), `git worktree remove` (of a worktree git never checked out, once it
// has an index: `UncheckedOutIndex`, removed again when git refuses), and the check that the
// worktree is gone. The
// run's record notes that the removal started, with the worktree's entries, before git begins: a
// later start never puts back a worktree git began to delete (`UntouchedByRemoval`). Used by one
// run only.
class WorktreeRemoval {
public:
    // The run's services; all outlive the removal.
    struct Services {
        const PreRemovalCheck& preRemovalCheck;
        const CleanupGitSteps& steps;
        const GitCommandRunner& git;
    };

    // What the run did before the removal, which the checks compare with and the summary of a
    // removal git stopped part-way names.
    struct Preserved {
        // The ignored entries of the worktree as the run's own preflight found them.
        const QList<IgnoredEntry>& ignoredAtStart;
        // What the Recovery Vault copied, and the untracked files among it: removed with the worktree.
        const std::vector<RecoveryVaultEntry>& vaultEntries;
        const QStringList& keptUntracked;
        // The recovery branch reached the remote.
        bool pushed = false;
        // The preserved commit.
        const std::optional<QString>& commit;
    };

    // Told of each stage as the removal reaches it.
    using StageReport = std::function<void(CleanupStage)>;

    WorktreeRemoval(Services services, const CleanupPlan& plan, CleanupRunJournal& journal);

    // The untracked files the Recovery Vault now holds copies of (`archived`), among those the plan
    // gave it: git may remove them with the worktree.
    static QStringList keptUntracked(const CleanupPlan& plan, const std::vector<RecoveryVaultEntry>& archived);

    // Checks, removes and checks that the worktree is gone; fails with the first check that does not
    // hold, or with git's error.
    Result<void> remove(const Preserved& preserved, const StageReport& report);

    // Git no longer lists the worktree and its folder is gone.
    bool verified() const { return m_verified; }
    // What a removal git stopped part-way left, and where the work is; absent otherwise.
    const std::optional<QString>& partialRemoval() const { return m_partialRemoval; }
    // The worktree folder measured just before its removal, for a plan that carried no size.
    const std::optional<qint64>& measuredBytes() const { return m_measuredBytes; }

private:
    Services m_services;
    const CleanupPlan& m_plan;
    CleanupRunJournal& m_journal;

    bool m_verified = false;
    std::optional<QString> m_partialRemoval;
    std::optional<qint64> m_measuredBytes;
};
