#pragma once

#include "Services/Process/ProcessRunning.h"

#include <atomic>
#include <chrono>

// Runs each command as a child process in a process group of its own, on the calling thread.
// On a time-out or a cancellation the whole group gets SIGTERM, then SIGKILL after a short
// grace, and the error is reported only once the child has ended.
class SystemProcessRunner final : public ProcessRunning {
public:
    explicit SystemProcessRunner(std::chrono::milliseconds terminationGrace = std::chrono::seconds(2));

    Result<CommandResult> run(const CommandInvocation& invocation, std::stop_token stop = {}) override;

    // How many children every runner of this process has started; benchmarks read it.
    static quint64 startedProcessCount();

private:
    std::chrono::milliseconds m_terminationGrace;
    static std::atomic<quint64> s_started;
};
