// Cleanup run: opening the draft pull request of a pushed recovery branch.
#pragma once

#include "Models/PullRequestInfo.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"
#include "Services/Cleanup/Run/CleanupPreflightReport.h"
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
    // `gh` runs, the host (absent: the default GitHub host) and the repository it is opened in
    // (absent: the one gh takes for the folder).
    using CreateDraftPullRequest = std::function<Result<PullRequestInfo>(
        const QString& base, const QString& head, const QString& title, const QString& body,
        const QString& directory, const std::optional<QString>& host, const std::optional<QString>& repository)>;

    DraftPullRequestOpener(CreateDraftPullRequest create, std::shared_ptr<Clock> clock);

    // The created or reused draft pull request of `plan.recoveryBranch` against `base`, opened where
    // `target` says. A failure of ours is logged once in the "github" category and passed on as it
    // is; any other (a cancellation) passes on unlogged.
    Result<PullRequestInfo> openPullRequest(const CleanupPlan& plan, const PullRequestTarget& target, const QString& base,
                                            const std::optional<QString>& preservedSHA) const;

    // The base a run opens the plan's draft pull request against, after its preflight; absent when
    // it opens none: not asked for, no base branch, withheld or nowhere to open it
    // (`DraftPullRequestCheck`), or nothing of the plan's own to propose (a commit pushed only
    // because the remote did not confirm it, which the review showed as already there; a branch that
    // had no commit and shares no history with the base).
    static std::optional<QString> baseToOpen(const CleanupPlan& plan, const CleanupPreflightReport& preflight);

    // Why a run that preserved work opens no draft pull request although its plan asks for one (the
    // review showed the draft's switch on): what its preflight said where it withheld the draft or
    // found no base branch, or that the branch had no commit and shares no history with the base.
    // Absent where the run opens one or the plan asks for none. The receipt keeps it.
    static std::optional<QString> withheldText(const CleanupPlan& plan, const CleanupPreflightReport& preflight);
    // "No draft pull request is opened: the branch had no commit before the cleanup, …"
    static QString noSharedHistoryText(const QString& base);

private:
    CreateDraftPullRequest m_create;
    std::shared_ptr<Clock> m_clock;
};
