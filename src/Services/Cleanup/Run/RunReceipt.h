// The receipt of a preserve-and-clean run as its plan gives it, and that of a run refused outright.
#pragma once

#include "Models/CleanupReceipt.h"
#include "Services/Cleanup/CleanupPlan.h"
#include "Shared/Foundation/Clock.h"

namespace RunReceipt {

// A new receipt dated now, naming the plan's worktree as the plan knew it and the host of the
// plan's remote; the run adds what it did.
CleanupReceipt ofPlan(const CleanupPlan& plan, const Clock& clock);

// The receipt of a run refused because a run of the same repository is in progress.
CleanupReceipt refusal(const CleanupPlan& plan, const Clock& clock);

} // namespace RunReceipt
