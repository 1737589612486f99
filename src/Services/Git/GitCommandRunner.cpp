// Git: starts git with command-scope settings; reads which filter drivers to switch off.
#include "Services/Git/GitCommandRunner.h"

#include "Services/Git/FolderCaseSensitivity.h"
#include "Services/Git/Index/WorktreeIndexEntries.h"
#include "Services/Git/Inspection/ConfiguredWorkTree.h"
#include "Services/Git/Inspection/SubmoduleFilterDrivers.h"
#include "Services/Process/CommandEnvironment.h"
#include "Shared/Foundation/PathBytes.h"

#include <QSet>

#include <chrono>
#include <functional>

GitCommandRunner::GitCommandRunner(std::shared_ptr<ProcessRunning> runner, QString gitPath)
    : m_runner(std::move(runner)), m_gitPath(std::move(gitPath))
{
}

Result<CommandResult> GitCommandRunner::execute(const QStringList& arguments, const QString& directory,
                                                Seconds timeout, bool usesNetwork, std::optional<QByteArray> input,
                                                std::stop_token stop) const
{
    if (m_refusal)
        return std::unexpected(*m_refusal);
    CommandInvocation invocation;
    invocation.executablePath = m_gitPath;
    invocation.arguments = arguments;
    invocation.currentDirectory = directory;
    invocation.environment = usesNetwork ? CommandEnvironment::network() : CommandEnvironment::noninteractive();
    if (!m_configEntries.isEmpty())
        CommandEnvironment::appendGitConfig(invocation.environment, m_configEntries);
    invocation.timeout = timeout;
    invocation.standardInput = std::move(input);
    return m_runner->run(invocation, std::move(stop));
}

Result<CommandResult> GitCommandRunner::checked(const QStringList& arguments, Result<CommandResult> result)
{
    if (!result)
        return result;
    if (result->exitCode != 0) {
        // The factory masks credentials that a URL argument or git's complaint may carry.
        const QString command = QStringLiteral("git ") + arguments.join(QLatin1Char(' '));
        return std::unexpected(
            Failure(TallowmereError::commandFailed(command, result->exitCode, result->standardError)));
    }
    return result;
}

Result<CommandResult> GitCommandRunner::run(const QStringList& arguments, const QString& directory, Seconds timeout,
                                            bool usesNetwork, std::stop_token stop) const
{
    return execute(arguments, directory, timeout, usesNetwork, std::nullopt, std::move(stop));
}

Result<CommandResult> GitCommandRunner::runChecked(const QStringList& arguments, const QString& directory,
                                                   Seconds timeout, bool usesNetwork, std::stop_token stop) const
{
    return checked(arguments, run(arguments, directory, timeout, usesNetwork, std::move(stop)));
}

Result<CommandResult> GitCommandRunner::runCheckedWithInput(const QStringList& arguments, const QByteArray& input,
                                                            const QString& directory, Seconds timeout,
                                                            std::stop_token stop) const
{
    return checked(arguments, execute(arguments, directory, timeout, false, input, std::move(stop)));
}

std::optional<QString> GitCommandRunner::optionalString(const QStringList& arguments, const QString& directory,
                                                        Seconds timeout, std::stop_token stop) const
{
    const auto result = run(arguments, directory, timeout, false, std::move(stop));
    if (!result || result->exitCode != 0)
        return std::nullopt;
    QString output = result->trimmedOutput();
    if (output.isEmpty())
        return std::nullopt;
    return output;
}

std::optional<QString> GitCommandRunner::optionalName(const QStringList& arguments, const QString& directory,
                                                      Seconds timeout, std::stop_token stop) const
{
    const auto result = run(arguments, directory, timeout, false, std::move(stop));
    if (!result || result->exitCode != 0)
        return std::nullopt;
    QString output = PathBytes::decode(result->standardOutput.trimmed());
    if (output.isEmpty())
        return std::nullopt;
    return output;
}

bool GitCommandRunner::succeeds(const QStringList& arguments, const QString& directory, Seconds timeout,
                                std::stop_token stop) const
{
    const auto result = run(arguments, directory, timeout, false, std::move(stop));
    return result && result->exitCode == 0;
}

GitCommandRunner GitCommandRunner::forReadOnlyQueries(const QString& directory, std::stop_token stop) const
{
    GitCommandRunner copy = readOnlyQueries(directory, nullptr, stop)->matchingCaseOf(directory);
    if (copy.m_refusal)
        return copy;
    // Where the index cannot be read at all, git status cannot enter a submodule either.
    const auto index = WorktreeIndexEntries::read(copy, directory, std::nullopt, stop);
    if (!index)
        return copy;
    return SubmoduleFilterDrivers::switchedOff(copy, directory, index->gitlinks, std::move(stop));
}

std::optional<GitCommandRunner> GitCommandRunner::forReadOnlyQueriesOfRepository(
    const QString& directory, const std::function<bool(const QString&)>& sameInEveryWorktree, std::stop_token stop) const
{
    return readOnlyQueries(directory, &sameInEveryWorktree, std::move(stop));
}

GitCommandRunner GitCommandRunner::matchingCaseOf(const QString& folder) const
{
    GitCommandRunner copy = *this;
    const std::pair<QString, QString> caseSensitive{QStringLiteral("core.ignoreCase"), QStringLiteral("false")};
    if (!copy.m_configEntries.contains(caseSensitive) && FolderCaseSensitivity::tellsCaseApart(folder))
        copy.m_configEntries.append(caseSensitive);
    return copy;
}

std::optional<GitCommandRunner> GitCommandRunner::readOnlyQueries(
    const QString& directory, const std::function<bool(const QString&)>* sameInEveryWorktree, std::stop_token stop) const
{
    const bool sharedByWorktrees = sameInEveryWorktree != nullptr;
    using namespace std::chrono_literals;
    // Each setting with its scope: what the repository's own files define (and include) is
    // "local" or "worktree"; the user's own settings and the environment's are left alone. For
    // every worktree at once the conditional includes are asked too: one whose condition may come
    // out otherwise in another worktree may hold different settings (a driver among them) there.
    // A work tree set in any scope is asked about below.
    const QStringList arguments{QStringLiteral("config"),    QStringLiteral("--includes"),
                                QStringLiteral("--show-scope"), QStringLiteral("--null"),
                                QStringLiteral("--name-only"), QStringLiteral("--get-regexp"),
                                sharedByWorktrees ? QStringLiteral("^((filter|includeif)\\.|core\\.worktree$)")
                                                  : QStringLiteral("^(filter\\.|core\\.worktree$)")};
    GitCommandRunner copy = *this;
    const auto result = run(arguments, directory, 20s, false, stop);
    // git config exits 1 when nothing matches.
    if (result && result->exitCode == 1 && result->standardOutput.isEmpty())
        return copy;
    if (auto checkedResult = checked(arguments, result); !checkedResult) {
        if (sharedByWorktrees)
            return std::nullopt;
        copy.m_refusal = checkedResult.error();
        return copy;
    }

    static const QSet<QString> userScopes{QStringLiteral("system"), QStringLiteral("global"), QStringLiteral("command")};
    const QList<QByteArray> fields = result->standardOutput.split('\0');
    QStringList drivers;
    bool setsWorkTree = false;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i + 1] == "core.worktree") {
            if (sharedByWorktrees)
                return std::nullopt;
            setsWorkTree = true;
            continue;
        }
        // "includeif.<condition>.path"; the condition may itself hold dots.
        if (fields[i + 1].startsWith("includeif.")) {
            const QString key = QString::fromUtf8(fields[i + 1]);
            const qsizetype lastDot = key.lastIndexOf(QLatin1Char('.'));
            const qsizetype prefix = QStringLiteral("includeif.").size();
            if (key.toUtf8() != fields[i + 1] || lastDot <= prefix || !(*sameInEveryWorktree)(key.mid(prefix, lastDot - prefix)))
                return std::nullopt;
            continue;
        }
        const QString scope = QString::fromUtf8(fields[i]);
        if (userScopes.contains(scope))
            continue;
        const QString key = QString::fromUtf8(fields[i + 1]);
        // A name that does not survive as text could not be switched off by name.
        if (key.toUtf8() != fields[i + 1]) {
            if (sharedByWorktrees)
                return std::nullopt;
            copy.m_refusal = Failure(TallowmereError::repositoryUnreadable(
                directory, QStringLiteral("Its configuration names a filter driver that cannot be switched off, "
                                          "so no query was run.")));
            copy.m_configEntries.clear();
            return copy;
        }
        // "filter.<driver>.<setting>"; the driver's name may itself hold dots.
        const qsizetype lastDot = key.lastIndexOf(QLatin1Char('.'));
        const qsizetype prefix = QStringLiteral("filter.").size();
        if (lastDot <= prefix)
            continue;
        const QString driver = key.mid(prefix, lastDot - prefix);
        if (!drivers.contains(driver))
            drivers.append(driver);
    }
    if (setsWorkTree) {
        if (const auto elsewhere = ConfiguredWorkTree::elsewhere(*this, directory, stop)) {
            copy.m_refusal = Failure(TallowmereError::repositoryUnreadable(directory, *elsewhere));
            return copy;
        }
    }
    // An empty command is no filter; a required driver without one would fail the query.
    for (const QString& driver : drivers) {
        const QString section = QStringLiteral("filter.") + driver;
        for (const char* command : {"clean", "smudge", "process"})
            copy.m_configEntries.append({section + QLatin1Char('.') + QLatin1String(command), QString()});
        copy.m_configEntries.append({section + QStringLiteral(".required"), QStringLiteral("false")});
    }
    return copy;
}
