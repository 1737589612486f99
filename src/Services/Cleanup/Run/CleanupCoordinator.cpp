// Cleanup run: claims the repository and hands its services to each run and to the recovery.
#include "Services/Cleanup/Run/CleanupCoordinator.h"

#include "Services/Cleanup/Interrupted/CleanupRunRecovery.h"
#include "Services/Cleanup/PutBack/PutBackNote.h"
#include "Services/Cleanup/PutBack/WorktreePutBack.h"
#include "Services/Cleanup/ReadThroughFilters.h"
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Services/Cleanup/Run/RunReceipt.h"
#include "Shared/Foundation/PathBytes.h"

#include <QFileInfo>

namespace {

// The closure holds its own copy of the shared pointer, so the inspector stays alive as long as
// the listing function does.
CleanupGitSteps::WorktreeListing listingThrough(const std::shared_ptr<WorktreeInspecting>& inspector)
{
    return [inspector](const QString& repositoryRoot) { return inspector->listWorktrees(repositoryRoot); };
}

DraftPullRequestOpener::CreateDraftPullRequest pullRequestsThrough(const std::shared_ptr<GitHubServicing>& github)
{
    // With no GitHub service, an empty function is handed to the pull-request opener.
    if (!github)
        return {};
    return [github](const QString& base, const QString& head, const QString& title, const QString& body,
                    const QString& folder, const std::optional<QString>& host, const std::optional<QString>& repository) {
        return github->createDraftPullRequest(base, head, title, body, folder, host, repository);
    };
}

// Puts the worktree back as a run that stops with its worktree in place does.
CleanupRunRecovery::PutBack putBackThrough(const GitCommandRunner& git)
{
    // Captures `git` by reference: the returned function must not outlive the runner passed in,
    // which here is the coordinator's own member.
    return [&git](const CleanupRunRecord& record, const std::optional<IndexSnapshot>& snapshot, bool pushed) -> Result<QString> {
        // `recoveryBranch` is empty when the record names none. The branch counts as made by the
        // run only when it did not exist before the run.
        const WorktreePutBack::Start start{.worktreePath = record.worktreePath,
                                           .branch = record.originalBranch,
                                           .headCommit = WorktreePutBack::startCommit(record.originalHeadSHA),
                                           .recoveryBranch = record.recoveryBranch.value_or(QString()),
                                           .runCommit = record.preservedCommitSHA,
                                           .recoveryBranchMadeByRun = !record.recoveryBranchExistedBefore,
                                           .pushed = pushed,
                                           .indexLeftDigest = record.putBackIndexDigest,
                                           .keptVersionsRef = record.keptIndexRef};
        const WorktreePutBack::Outcome outcome = WorktreePutBack::putBack(git, start, snapshot);
        // When the put-back reports no standing, the fixed "left as it was" text is the result.
        return outcome.standing.value_or(PutBackNote::leftAsItWasText);
    };
}

} // namespace

// A null `activeRepositories` or `clock` falls back to the shared instance. The preflight,
// pre-removal check and pull-request opener are declared after the services and built from those
// members, so they must stay declared after them.
CleanupCoordinator::CleanupCoordinator(GitCommandRunner git, std::shared_ptr<GitHubServicing> github,
                                       std::shared_ptr<RecoveryVaultServicing> vault,
                                       std::shared_ptr<CleanupReceiptStore> receipts,
                                       std::shared_ptr<WorktreeInspecting> inspector,
                                       std::shared_ptr<ActiveRepositories> activeRepositories,
                                       std::shared_ptr<Clock> clock,
                                       std::shared_ptr<CleanupRunRecordStore> runRecords, Seconds pushLimit)
    : m_git(std::move(git)),
      m_github(std::move(github)),
      m_vault(std::move(vault)),
      m_receipts(std::move(receipts)),
      m_inspector(std::move(inspector)),
      m_activeRepositories(activeRepositories ? std::move(activeRepositories) : ActiveRepositories::shared()),
      m_clock(clock ? std::move(clock) : SystemClock::shared()),
      m_runRecords(std::move(runRecords)),
      m_pushLimit(pushLimit),
      m_preflight(m_git, m_github, m_inspector, m_clock),
      m_preRemovalCheck(m_git, m_inspector),
      m_pullRequests(pullRequestsThrough(m_github), m_clock)
{
}

CleanupPreflightReport CleanupCoordinator::preflight(const Worktree& worktree, bool requiresRemote,
                                                     const CleanupPreflight::Asking& asking) const
{
    return m_preflight.run(worktree, requiresRemote, asking);
}

CleanupPreflightReport CleanupCoordinator::reviewPreflight(const Worktree& worktree, const PlanDefaults& defaults,
                                                           CleanupPreflight::Asking asking) const
{
    Worktree reviewed = worktree;
    // A folder that cannot be named or is gone is the preflight's to tell.
    if (PathBytes::namedExactlyByQt(worktree.path) && QFileInfo::exists(worktree.path)) {
        const auto status = ReadThroughFilters::asGitAddReads(m_git, worktree.path, worktree.status);
        if (!status)
            return CleanupPreflightReport::failed(ReadThroughFilters::unreadText(status.error()));
        reviewed.status = *status;
    }
    // The plan is made from the status as filtered. Its need for preservation decides whether the
    // remote checks run, and it also sets the draft and recovery-branch words in `asking`.
    const CleanupPlan plan = CleanupPlan::makeDefault(reviewed, defaults);
    asking.opensDraft = plan.createPullRequest;
    asking.recoveryBranch = plan.recoveryBranch;
    CleanupPreflightReport report = m_preflight.run(reviewed, plan.requiresPreservation(), asking);
    // Set only when reading through filters changed the status, so an unchanged review leaves it
    // empty.
    if (reviewed.status != worktree.status)
        report.statusThroughFilters = reviewed.status;
    return report;
}

CleanupReceipt CleanupCoordinator::execute(const CleanupPlan& plan, const ProgressHandler& progress) const
{
    // Held until this call returns, whichever way it ends.
    const auto claim = m_activeRepositories->tryClaim(plan.worktree.repositoryRoot);
    // Another run of the same repository holds the claim: this run gets a refusal receipt and
    // changes nothing.
    if (!claim)
        return RunReceipt::refusal(plan, *m_clock);

    // The run's own commands (git add, git worktree remove, which asks git status) tell apart names
    // that differ only in case where the worktree's volume does, as its queries do.
    const GitCommandRunner git = m_git.matchingCaseOf(plan.worktree.path);
    const CleanupGitSteps steps(git, listingThrough(m_inspector), m_pushLimit);
    // The run is given references and raw pointers to the coordinator's services, which outlive it
    // because the run ends within this call.
    PreserveAndCleanRun run({git, m_preflight, steps, m_preRemovalCheck, m_pullRequests, m_vault.get(),
                             m_receipts.get(), *m_clock, m_runRecords.get()},
                            plan, progress);
    return run.run();
}

std::vector<CleanupReceipt> CleanupCoordinator::recoverInterruptedRuns() const
{
    // Recovery needs both stores; without either, nothing is recovered.
    if (!m_runRecords || !m_receipts)
        return {};
    // Recovery uses `m_git` as given, not a runner matched to any worktree's case.
    CleanupRunRecovery recovery({m_git, *m_runRecords, *m_receipts, *m_activeRepositories, *m_clock, putBackThrough(m_git)});
    return recovery.recover();
}
