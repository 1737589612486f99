/*
 * Answers each run from the stubs, newest first, and logs every invocation before matching,
 * whether a stub matches or not. One mutex guards both lists, so stubs and runs may come from
 * different threads.
 */
#include "Support/FakeProcessRunner.h"

void FakeProcessRunner::stub(const QStringList& arguments, const QString& output, const QString& error, qint32 exitCode)
{
    stub([arguments](const CommandInvocation& invocation) { return invocation.arguments == arguments; }, output, error,
         exitCode);
}

void FakeProcessRunner::stub(Match match, const QString& output, const QString& error, qint32 exitCode)
{
    std::lock_guard lock(m_mutex);
    m_expectations.push_back({std::move(match), CommandResult{exitCode, output.toUtf8(), error}});
}

Result<CommandResult> FakeProcessRunner::run(const CommandInvocation& invocation, std::stop_token)
{
    std::lock_guard lock(m_mutex);
    m_invocations.push_back(invocation);
    for (auto it = m_expectations.rbegin(); it != m_expectations.rend(); ++it) {
        if (it->match(invocation))
            return it->result;
    }
    // With no stub the result is still a successful Result, carrying exit code 127, so the caller
    // sees a command that failed rather than a runner error.
    return CommandResult{127, {}, QStringLiteral("no stub for ") + invocation.displayName()};
}

std::vector<CommandInvocation> FakeProcessRunner::invocations() const
{
    std::lock_guard lock(m_mutex);
    return m_invocations;
}
