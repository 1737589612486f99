#pragma once

#include "Services/Process/ProcessRunning.h"
#include "Services/Process/SystemProcessRunner.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <mutex>

// Runs every command for real and remembers what ran, so a test can tell which queries an
// operation made, in what order and with what time-out, and that a step ran none at all.
class RecordingProcessRunner final : public ProcessRunning {
public:
    explicit RecordingProcessRunner(std::shared_ptr<ProcessRunning> inner = std::make_shared<SystemProcessRunner>())
        : m_inner(std::move(inner))
    {
    }

    Result<CommandResult> run(const CommandInvocation& invocation, std::stop_token stop = {}) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_invocations.append(invocation);
        }
        return m_inner->run(invocation, std::move(stop));
    }

    QList<CommandInvocation> invocations() const
    {
        std::lock_guard lock(m_mutex);
        return m_invocations;
    }
    // The argument vectors, in the order the commands ran.
    QList<QStringList> argumentLists() const
    {
        QList<QStringList> lists;
        for (const CommandInvocation& invocation : invocations())
            lists.append(invocation.arguments);
        return lists;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_invocations.clear();
    }

private:
    std::shared_ptr<ProcessRunning> m_inner;
    mutable std::mutex m_mutex;
    QList<CommandInvocation> m_invocations;
};
