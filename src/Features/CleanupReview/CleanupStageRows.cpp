#include "Features/CleanupReview/CleanupStageRows.h"

#include <algorithm>
#include <array>

namespace CleanupStageRows {

namespace {

constexpr std::array rows{
    CleanupStage::preflight,           CleanupStage::creatingRecoveryBranch, CleanupStage::staging,
    CleanupStage::committing,          CleanupStage::pushing,                CleanupStage::creatingPullRequest,
    CleanupStage::verifyingRemote,     CleanupStage::archivingLocalFiles,    CleanupStage::removingWorktree,
    CleanupStage::verifyingDeletion,   CleanupStage::completed,
};

// The row's position, or -1 for a stage without a row.
qsizetype position(CleanupStage stage)
{
    const auto found = std::find(rows.begin(), rows.end(), stage);
    return found == rows.end() ? -1 : found - rows.begin();
}

} // namespace

std::span<const CleanupStage> visibleStages()
{
    return rows;
}

State state(CleanupStage row, const std::optional<CleanupStage>& active)
{
    const qsizetype current = active ? position(*active) : -1;
    const qsizetype own = std::max<qsizetype>(position(row), 0);
    if (own < current)
        return State::done;
    if (active && *active == row)
        return State::inProgress;
    return State::pending;
}

QString toRaw(State state)
{
    switch (state) {
    case State::done:
        return QStringLiteral("done");
    case State::inProgress:
        return QStringLiteral("inProgress");
    case State::pending:
        break;
    }
    return QStringLiteral("pending");
}

QString accessibilityValue(State state)
{
    switch (state) {
    case State::done:
        return QStringLiteral("Done");
    case State::inProgress:
        return QStringLiteral("In progress");
    case State::pending:
        break;
    }
    return QStringLiteral("Pending");
}

} // namespace CleanupStageRows
