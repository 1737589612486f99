// Cleanup: the stage a run has reached, as it reports it to the application.
#pragma once

#include "Models/CleanupStage.h"

#include <QString>

#include <optional>

// The stage a preserve-and-clean run has reached, reported to the application while it runs.
struct CleanupProgress {
    CleanupStage stage = CleanupStage::preparing;
    // A short text about the stage: a branch or remote name, a file count, an error summary.
    std::optional<QString> detail;

    bool operator==(const CleanupProgress&) const = default;
};
