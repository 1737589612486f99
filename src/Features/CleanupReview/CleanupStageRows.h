#pragma once

#include "Models/CleanupStage.h"

#include <QString>

#include <optional>
#include <span>

// The checklist of a running preserve-and-clean: a fixed list of stages, each row done, in
// progress or pending by where the run's last report stands in that list.
namespace CleanupStageRows {

enum class State { done, inProgress, pending, skipped };

// The rows, top to bottom. The pull request comes before the remote verification here, although
// the run verifies first: a stage reported out of list order makes the rows after it pending again.
std::span<const CleanupStage> visibleStages();

// The state of the row of `row` while the run last reported `active` (none: no run). A stage
// without a row (preparing, failed, ...) leaves every row pending.
State state(CleanupStage row, const std::optional<CleanupStage>& active);
// As above, for a run that reported the stages `reached` so far: a row it went past without
// reporting it (no draft to open, nothing to push or to keep in the vault) was skipped, not done.
State state(CleanupStage row, const std::optional<CleanupStage>& active, std::span<const CleanupStage> reached);

QString toRaw(State state);
// The text a screen reader gives for the row's state.
QString accessibilityValue(State state);

} // namespace CleanupStageRows
