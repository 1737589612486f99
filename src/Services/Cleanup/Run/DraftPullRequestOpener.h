// Cleanup run: opening the draft pull request of a pushed recovery branch.
#pragma once

#include "Models/PullRequestInfo.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Shared/Errors/Failure.h"
#include "Shared/Foundation/Clock.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Opens the draft pull request of a pushed recovery branch, so the preserved work is visible to
// the repository's reviewers. Names it, writes its body and hands both to the GitHub service,
// which opens a new draft or returns the open one of the branch. Nothing is retried or undone:
// the recovery branch stays pushed whatever happens here.
class DraftPullRequestOpener {
public:
    // The GitHub service's draft pull request call: base, head, title, body, the folder in which
    // `gh` runs, and the host (absent: the default GitHub host).
    using CreateDraftPullRequest = std::function<Result<PullRequestInfo>(
        const QString& base, const QString& head, const QString& title, const QString& body,
        const QString& directory, const std::optional<QString>& host)>;

    DraftPullRequestOpener(CreateDraftPullRequest create, std::shared_ptr<Clock> clock);

    // The created or reused draft pull request of `plan.recoveryBranch` against `base`. A failure of
    // ours is logged once in the "github" category and passed on as it is; any other (a
    // cancellation) passes on unlogged.
    Result<PullRequestInfo> openPullRequest(const CleanupPlan& plan, const QString& base,
                                            const std::optional<QString>& preservedSHA) const;

private:
    CreateDraftPullRequest m_create;
    std::shared_ptr<Clock> m_clock;
};
