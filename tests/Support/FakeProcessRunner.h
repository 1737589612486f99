#pragma once

#include "Services/Process/ProcessRunning.h"

#include <functional>
#include <mutex>
#include <vector>

// A scripted runner for tests: answers from stubs, starts nothing, records every invocation.
class FakeProcessRunner final : public ProcessRunning {
public:
    using Match = std::function<bool(const CommandInvocation&)>;

    // Matches an invocation whose arguments are exactly `arguments`.
    void stub(const QStringList& arguments, const QString& output = {}, const QString& error = {}, qint32 exitCode = 0);
    void stub(Match match, const QString& output = {}, const QString& error = {}, qint32 exitCode = 0);

    // The latest matching stub answers; with none, exit code 127 and "no stub for <command>".
    Result<CommandResult> run(const CommandInvocation& invocation, std::stop_token stop = {}) override;

    std::vector<CommandInvocation> invocations() const;

private:
    struct Expectation {
        Match match;
        CommandResult result;
    };

    mutable std::mutex m_mutex;
    std::vector<Expectation> m_expectations;
    std::vector<CommandInvocation> m_invocations;
};
