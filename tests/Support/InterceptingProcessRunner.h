#pragma once

#include "Services/Process/ProcessRunning.h"
#include "Services/Process/SystemProcessRunner.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Runs every command for real unless the test's interceptor answers it first. The interceptor sees
// each invocation before it runs: it may act on the world (change a file, delete a remote branch,
// as if another program did so at that moment) and return nothing to let the command run, or
// return a result of its own to stand for a git that failed in a way real git cannot be made to.
// Every invocation is recorded, answered or not.
class InterceptingProcessRunner final : public ProcessRunning {
public:
    using Interceptor = std::function<std::optional<Result<CommandResult>>(const CommandInvocation&)>;

    explicit InterceptingProcessRunner(std::shared_ptr<ProcessRunning> inner = std::make_shared<SystemProcessRunner>())
        : m_inner(std::move(inner))
    {
    }

    void setInterceptor(Interceptor interceptor)
    {
        std::lock_guard lock(m_mutex);
        m_interceptor = std::move(interceptor);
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

    QList<CommandInvocation> invocations() const
    {
        std::lock_guard lock(m_mutex);
        return m_invocations;
    }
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
