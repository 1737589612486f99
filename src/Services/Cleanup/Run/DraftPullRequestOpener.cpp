// Cleanup run: hands the request's texts to the GitHub service and logs what fails.
#include "Services/Cleanup/Run/DraftPullRequestOpener.h"

#include "Services/Cleanup/DraftPullRequest/DraftPullRequestText.h"
#include "Services/Cleanup/PutBack/WorktreePutBack.h"
#include "Services/Cleanup/Run/CleanupPreflight.h"
#include "Shared/Logging/Log.h"

DraftPullRequestOpener::DraftPullRequestOpener(CreateDraftPullRequest create, std::shared_ptr<Clock> clock)
    : m_create(std::move(create)), m_clock(std::move(clock))
{
}

Result<PullRequestInfo> DraftPullRequestOpener::openPullRequest(const CleanupPlan& plan, const PullRequestTarget& target,
                                                                const QString& base,
                                                                const std::optional<QString>& preservedSHA) const
{
    const auto host = target.hostFor(plan);
    // The body is stamped with the clock's current time, so a clock must be given.
    const QString body = DraftPullRequestText::pullRequestBody(plan, base, preservedSHA, m_clock->now());
    const QString title = DraftPullRequestText::pullRequestTitle(plan);

    // Without a GitHub service the answer is the one an unavailable service gives.
    const QString head = target.head(plan.recoveryBranch);
    // With no create call the result is the failure a missing gh gives. The host comes from the
    // target for this plan, and the head is the recovery branch as the target words it.
    auto created = m_create ? m_create(base, head, title, body, plan.worktree.path, host, target.repository)
                            : Result<PullRequestInfo>(std::unexpected(Failure(TallowmereError::gitHubCLINotInstalled())));
    // Only a failure that carries an error of our own is logged; a cancellation or any other
    // failure is passed back unlogged, and the result is returned as it came either way.
    if (!created && created.error().tallowmereError())
        qCCritical(Log::github).noquote() << QStringLiteral("Pull request creation failed: ") + created.error().description();
    return created;
}

std::optional<QString> DraftPullRequestOpener::baseToOpen(const CleanupPlan& plan, const CleanupPreflightReport& preflight)
{
    // Any one of these gives no base: no draft asked for, nothing to preserve, no resolved base, a
    // preflight that withheld the draft or found no target, or an empty start commit (a branch
    // that had no commit before the cleanup).
    if (!plan.createPullRequest || !plan.requiresPreservation() || !preflight.resolvedBaseBranch
        || preflight.pullRequestWithheld || !preflight.pullRequestTarget
        || WorktreePutBack::startCommit(plan.worktree.headSHA).isEmpty())
        return std::nullopt;
    return preflight.resolvedBaseBranch;
}

std::optional<QString> DraftPullRequestOpener::withheldText(const CleanupPlan& plan, const CleanupPreflightReport& preflight)
{
    // Asking baseToOpen first means the reasons below are given only when a draft was wanted for
    // preserved work and none opens. They are tried in the same order baseToOpen refuses, so the
    // first cause found is the one told.
    if (!plan.createPullRequest || !plan.requiresPreservation() || baseToOpen(plan, preflight))
        return std::nullopt;
    if (!preflight.resolvedBaseBranch)
        return CleanupPreflight::baseBranchUnknownWarning;
    if (preflight.pullRequestWithheld)
        return preflight.pullRequestWithheld;
    // For example, a branch with no commit before the cleanup and a resolved base "main" gives the
    // text naming main.
    if (WorktreePutBack::startCommit(plan.worktree.headSHA).isEmpty())
        return noSharedHistoryText(*preflight.resolvedBaseBranch);
    // The preflight decides where the draft opens, or withholds it, wherever it knows a base.
    return std::nullopt;
}

QString DraftPullRequestOpener::noSharedHistoryText(const QString& base)
{
    return QStringLiteral("No draft pull request is opened: the branch had no commit before the cleanup, so the "
                          "recovery branch shares no history with ")
        + base + QStringLiteral(". The work is still pushed to the recovery branch.");
}
