/*
 * Places the run's last reported stage on a fixed checklist. Each row's state comes from comparing
 * the row's position in the list with the position of the active stage. The overload that also
 * takes the reached stages turns rows the run passed without reporting into skipped. toRaw and
 * accessibilityValue then give each state its text for the view and for screen readers.
 */
#include "Features/CleanupReview/CleanupStageRows.h"

#include <algorithm>
#include <array>

namespace CleanupStageRows {

namespace {

// This order alone decides which rows count as done. A stage missing from it gets position -1.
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
    // With no run, current is -1, so no row is before it and none is done.
    const qsizetype current = active ? position(*active) : -1;
    // A row missing from the list is clamped to 0. It can then be done only once the active stage
    // is past the first row.
    const qsizetype own = std::max<qsizetype>(position(row), 0);
    if (own < current)
        return State::done;
    // Checked after the done test. A stage missing from the list still shows in progress on its
    // own row, but every other row stays pending.
    if (active && *active == row)
        return State::inProgress;
    return State::pending;
}

State state(CleanupStage row, const std::optional<CleanupStage>& active, std::span<const CleanupStage> reached)
{
    const State shown = state(row, active);
    // Only done rows can turn skipped. Example: active verifyingRemote (position 6) and reached
    // without pushing: pushing (4) is before 6, so it is done, and being unreported it becomes
    // skipped.
    if (shown == State::done && std::find(reached.begin(), reached.end(), row) == reached.end())
        return State::skipped;
    return shown;
}

QString toRaw(State state)
{
    switch (state) {
    case State::done:
        return QStringLiteral("done");
    case State::inProgress:
        return QStringLiteral("inProgress");
    case State::skipped:
        return QStringLiteral("skipped");
    case State::pending:
        // Pending falls to the return after the switch, and so does any value outside the four.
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
    case State::skipped:
        return QStringLiteral("Skipped");
    case State::pending:
        break;
    }
    return QStringLiteral("Pending");
}

} // namespace CleanupStageRows
