// The receipt of a preserve-and-clean run: what its plan names, then what the run did.
#pragma once

#include "Models/CleanupOutcome.h"
#include "Models/CleanupReceipt.h"
#include "Models/CleanupStage.h"
#include "Models/PullRequestInfo.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Shared/Foundation/Clock.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace RunReceipt {

// What a run did, as its receipt tells it.
struct Done {
    // The id of the run's record: a record whose receipt is stored belongs to a run that ended.
    std::optional<QUuid> recordID;
    std::optional<QString> recoveryBranch;
    std::optional<QString> preservedCommit;
    // The commit of the index as the user had staged it.
    std::optional<QString> stagedCommit;
    std::optional<PullRequestInfo> pullRequest;
    QStringList vaultPaths;
    // Git no longer lists the worktree and its folder is gone, whatever came after.
    bool removalVerified = false;
    // The worktree folder measured just before its removal, for a plan that carried no size.
    std::optional<qint64> measuredBytes;
};

// A new receipt dated now, naming the plan's worktree as the plan knew it and the host of the
// plan's remote.
CleanupReceipt ofPlan(const CleanupPlan& plan, const Clock& clock);

// The receipt of a run of `plan` that did `done` and ended at `finalStage`.
CleanupReceipt of(const CleanupPlan& plan, const Clock& clock, const Done& done, CleanupStage finalStage,
                  CleanupOutcome outcome, const std::optional<QString>& errorSummary);

} // namespace RunReceipt
