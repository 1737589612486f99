// Cleanup run: hands the request's texts to the GitHub service and logs what fails.
#include "Services/Cleanup/Run/DraftPullRequestOpener.h"

#include "Services/Cleanup/Run/DraftPullRequestText.h"
#include "Shared/Logging/Log.h"

DraftPullRequestOpener::DraftPullRequestOpener(CreateDraftPullRequest create, std::shared_ptr<Clock> clock)
    : m_create(std::move(create)), m_clock(std::move(clock))
{
}

Result<PullRequestInfo> DraftPullRequestOpener::openPullRequest(const CleanupPlan& plan, const QString& base,
                                                                const std::optional<QString>& preservedSHA) const
{
    const auto host = DraftPullRequestText::pullRequestHost(plan);
    const QString body = DraftPullRequestText::pullRequestBody(plan, base, preservedSHA, m_clock->now());
    const QString title = DraftPullRequestText::pullRequestTitle(plan);

    // Without a GitHub service the answer is the one an unavailable service gives.
    auto created = m_create ? m_create(base, plan.recoveryBranch, title, body, plan.worktree.path, host)
                            : Result<PullRequestInfo>(std::unexpected(Failure(TallowmereError::gitHubCLINotInstalled())));
    if (!created && created.error().tallowmereError())
        qCCritical(Log::github).noquote() << QStringLiteral("Pull request creation failed: ") + created.error().description();
    return created;
}
