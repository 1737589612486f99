#include "Models/CleanupStage.h"

#include <array>

namespace {

struct Row {
    CleanupStage stage;
    const char* raw;
    const char* title;
};

using enum CleanupStage;

// In declaration order, so a case's row is found by its index.
constexpr std::array rows{
    Row{preparing, "preparing", "Preparing"},
    Row{preflight, "preflight", "Checking the worktree"},
    Row{awaitingReview, "awaitingReview", "Waiting for your review"},
    Row{creatingRecoveryBranch, "creatingRecoveryBranch", "Creating the recovery branch"},
    Row{staging, "staging", "Staging reviewed files"},
    Row{committing, "committing", "Committing"},
    Row{pushing, "pushing", "Pushing to the remote"},
    Row{creatingPullRequest, "creatingPullRequest", "Opening a draft pull request"},
    Row{verifyingRemote, "verifyingRemote", "Verifying the remote copy"},
    Row{archivingLocalFiles, "archivingLocalFiles", "Copying local-only files to the Recovery Vault"},
    Row{removingWorktree, "removingWorktree", "Removing the worktree"},
    Row{verifyingDeletion, "verifyingDeletion", "Verifying removal"},
    Row{rescanningStorage, "rescanningStorage", "Rescanning storage"},
    Row{completed, "completed", "Completed"},
    Row{failed, "failed", "Failed"},
    Row{cancelled, "cancelled", "Cancelled"},
};

constexpr bool rowsFollowDeclarationOrder()
{
    for (size_t index = 0; index < rows.size(); ++index)
        if (static_cast<size_t>(rows[index].stage) != index)
            return false;
    return true;
}
static_assert(rowsFollowDeclarationOrder());

const Row& rowOf(CleanupStage stage)
{
    return rows[static_cast<size_t>(stage)];
}

constexpr std::array<CleanupStage, rows.size()> cases = [] {
    std::array<CleanupStage, rows.size()> result{};
    for (size_t index = 0; index < rows.size(); ++index)
        result[index] = rows[index].stage;
    return result;
}();

} // namespace

template <> std::span<const CleanupStage> allCases<CleanupStage>()
{
    return cases;
}

QString toRaw(CleanupStage stage)
{
    return QString::fromLatin1(rowOf(stage).raw);
}

template <> std::optional<CleanupStage> fromRaw<CleanupStage>(const QString& raw)
{
    return caseWithRawValue<CleanupStage>(raw);
}

QString title(CleanupStage stage)
{
    return QString::fromLatin1(rowOf(stage).title);
}
