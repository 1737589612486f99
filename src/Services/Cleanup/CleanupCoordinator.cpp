/*
 * Builds the cleanup services into one coordinator: the constructor derives the preflight, the Git
 * steps, the pre-removal check and the pull-request opener from the services it is given;
 * `execute` claims the repository and hands all of them to one preserve-and-clean run;
 * `recoverInterruptedRuns` replays the records of runs that stopped midway. The helpers turn the
 * inspector, the GitHub service and the Git steps into the callables those parts take.
 */
#include "Services/Cleanup/CleanupCoordinator.h"

#include "Services/Cleanup/CleanupRunRecovery.h"
#include "Services/Cleanup/PreserveAndCleanRun.h"

namespace {

CleanupGitSteps::WorktreeListing listingThrough(const std::shared_ptr<WorktreeInspecting>& inspector)
{
    // The callable holds its own copy of the shared pointer, so the inspector lives as long as the
    // listing does.
    return [inspector](const QString& repositoryRoot) { return inspector->listWorktrees(repositoryRoot); };
}

DraftPullRequestOpener::CreateDraftPullRequest pullRequestsThrough(const std::shared_ptr<GitHubServicing>& github)
{
    // Without a GitHub service the opener gets an empty callable in place of a way to create pull
    // requests.
    if (!github)
        return {};
    return [github](const QString& base, const QString& head, const QString& title, const QString& body,
                    const QString& folder, const std::optional<QString>& host) {
        return github->createDraftPullRequest(base, head, title, body, folder, host);
    };
}

// Takes the worktree off the recovery branch as a run that stops before its commit does.
CleanupRunRecovery::PutBack putBackThrough(const CleanupGitSteps& steps)
{
    // The steps are captured by reference, so this callable may only be used while the coordinator
    // that owns them exists, as it does during `recover()`.
    return [&steps](const CleanupRunRecord& record, const std::optional<IndexSnapshot>& snapshot) -> Result<QString> {
        // Only the worktree's path, root, branch and head and the recovery branch are filled in
        // from the record; a record without a recovery branch gives an empty name.
        CleanupPlan plan;
        plan.worktree.path = record.worktreePath;
        plan.worktree.repositoryRoot = record.repositoryRoot;
        plan.worktree.branch = record.originalBranch;
        plan.worktree.headSHA = record.originalHeadSHA;
        plan.recoveryBranch = record.recoveryBranch.value_or(QString());
        if (auto back = steps.returnToStart(plan, record.recoveryBranchExistedBefore); !back)
            return std::unexpected(back.error());
        // The staged state is restored only after the branch is back; a failed restore still
        // returns a text, since the worktree is on its branch with its changes.
        if (snapshot) {
            if (auto restored = snapshot->restore(); !restored)
                return QStringLiteral("The worktree is back on its branch with its changes uncommitted, but what was "
                                      "staged could not be restored (%1).")
                    .arg(restored.error().description());
        }
        return PreserveAndCleanRun::leftAsItWasText;
    };
}

} // namespace

CleanupCoordinator::CleanupCoordinator(GitCommandRunner git, std::shared_ptr<GitHubServicing> github,
                                       std::shared_ptr<RecoveryVaultServicing> vault,
                                       std::shared_ptr<CleanupReceiptStore> receipts,
                                       std::shared_ptr<WorktreeInspecting> inspector,
                                       std::shared_ptr<ActiveRepositories> activeRepositories,
                                       std::shared_ptr<Clock> clock,
                                       std::shared_ptr<CleanupRunRecordStore> runRecords)
    : m_git(std::move(git)),
      m_github(std::move(github)),
      m_vault(std::move(vault)),
      m_receipts(std::move(receipts)),
      m_inspector(std::move(inspector)),
      m_activeRepositories(activeRepositories ? std::move(activeRepositories) : ActiveRepositories::shared()),
      m_clock(clock ? std::move(clock) : SystemClock::shared()),
      m_runRecords(std::move(runRecords)),
      m_preflight(m_git, m_github, m_inspector),
      m_steps(m_git, listingThrough(m_inspector)),
      m_preRemovalCheck(m_git, m_inspector),
      m_pullRequests(pullRequestsThrough(m_github), m_clock)
{
}

CleanupPreflightReport CleanupCoordinator::preflight(const Worktree& worktree, bool requiresRemote) const
{
    return m_preflight.run(worktree, requiresRemote);
}

CleanupReceipt CleanupCoordinator::execute(const CleanupPlan& plan, const ProgressHandler& progress) const
{
    // Held until this call returns, whichever way it ends.
    const auto claim = m_activeRepositories->tryClaim(plan.worktree.repositoryRoot);
    // A repository already claimed by another run gets a refusal receipt instead of a second run.
    if (!claim)
        return PreserveAndCleanRun::refusal(plan, *m_clock);

    // Optional services are passed as pointers that are null when absent; the run refers to this
    // coordinator's members and lives only for this call.
    PreserveAndCleanRun run({m_git, m_preflight, m_steps, m_preRemovalCheck, m_pullRequests, m_vault.get(),
                             m_receipts.get(), *m_clock, m_runRecords.get()},
                            plan, progress);
    return run.run();
}

std::vector<CleanupReceipt> CleanupCoordinator::recoverInterruptedRuns() const
{
    // Without run records there is nothing to replay, and without a receipt store no outcome could
    // be recorded, so nothing is recovered.
    if (!m_runRecords || !m_receipts)
        return {};
    CleanupRunRecovery recovery({m_git, *m_runRecords, *m_receipts, *m_activeRepositories, *m_clock, putBackThrough(m_steps)});
    return recovery.recover();
}
