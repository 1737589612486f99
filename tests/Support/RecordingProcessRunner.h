#pragma once

#include "Services/Process/ProcessRunning.h"
#include "Services/Process/SystemProcessRunner.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Runs every command for real and remembers what ran, so a test can tell which queries an
// operation made, in what order and with what time-out, and that a step ran none at all.
//
// An interceptor, when set, sees each invocation before it runs: it may act on the world (change a
// file, delete a remote branch, as if another program did so at that moment) and return nothing
// to let the command run, or return a result of its own to stand for a git that failed in a way
// real git cannot be made to.
class RecordingProcessRunner final : public ProcessRunning {
public:
    using Interceptor = std::function<std::optional<Result<CommandResult>>(const CommandInvocation&)>;

    explicit RecordingProcessRunner(std::shared_ptr<ProcessRunning> inner = std::make_shared<SystemProcessRunner>())
        : m_inner(std::move(inner))
    {
    }

    Result<CommandResult> run(const CommandInvocation& invocation, std::stop_token stop = {}) override
    {
        Interceptor interceptor;
        {
            std::lock_guard lock(m_mutex);
            m_invocations.append(invocation);
            interceptor = m_interceptor;
        }
        if (interceptor) {
            if (auto answer = interceptor(invocation))
                return *answer;
        }
        return m_inner->run(invocation, std::move(stop));
    }

    void setInterceptor(Interceptor interceptor)
    {
        std::lock_guard lock(m_mutex);
        m_interceptor = std::move(interceptor);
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
    Interceptor m_interceptor;
    QList<CommandInvocation> m_invocations;
};
