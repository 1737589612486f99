#pragma once

#include "Services/Process/CommandInvocation.h"
#include "Services/Process/CommandResult.h"
#include "Shared/Errors/Failure.h"

#include <stop_token>

// The one interface through which every external command runs.
class ProcessRunning {
public:
    virtual ~ProcessRunning() = default;
    // Runs the command to its end. Fails only when the child cannot be started (commandFailed,
    // exit code -1), runs out of time (commandTimedOut) or `stop` is requested (cancellation).
    virtual Result<CommandResult> run(const CommandInvocation& invocation, std::stop_token stop = {}) = 0;
};
