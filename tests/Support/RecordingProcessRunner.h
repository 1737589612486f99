#pragma once

#include "Services/Process/ProcessRunning.h"
#include "Services/Process/SystemProcessRunner.h"

#include <mutex>
#include <vector>

// Runs every command for real and remembers each invocation, so a test can tell which git
// commands a step ran, with which environment and time-out.
class RecordingProcessRunner final : public ProcessRunning {
public:
    Result<CommandResult> run(const CommandInvocation& invocation, std::stop_token stop = {}) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_invocations.push_back(invocation);
        }
        return m_runner.run(invocation, std::move(stop));
    }

    std::vector<CommandInvocation> invocations() const
    {
        std::lock_guard lock(m_mutex);
        return m_invocations;
    }
    // The arguments of every invocation since the last `clear`, in order.
    QList<QStringList> argumentLists() const
    {
        QList<QStringList> lists;
        for (const CommandInvocation& invocation : invocations())
            lists << invocation.arguments;
        return lists;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_invocations.clear();
    }

private:
    SystemProcessRunner m_runner;
    mutable std::mutex m_mutex;
    std::vector<CommandInvocation> m_invocations;
};
