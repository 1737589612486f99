// Git: starts git with command-scope settings; reads which filter drivers to switch off.
#include "Services/Git/GitCommandRunner.h"

#include "Services/Git/FolderCaseSensitivity.h"
#include "Services/Git/RemoteConnection.h"
#include "Services/Process/CommandEnvironment.h"
#include "Shared/Foundation/PathBytes.h"

// Starts with no refusal and no filter driver switched off; its command-scope settings hold only
// the untracked-files entry, and the connection limit stays the standard one until a copy made by
// withRemoteConnectionLimit replaces it.
GitCommandRunner::GitCommandRunner(std::shared_ptr<ProcessRunning> runner, QString gitPath)
    : m_runner(std::move(runner)), m_gitPath(std::move(gitPath)), m_remoteConnectionLimit(RemoteConnection::standardLimit)
{
}

Result<CommandResult> GitCommandRunner::execute(const QStringList& arguments, const QString& directory,
                                                Seconds timeout, bool usesNetwork, std::optional<QByteArray> input,
                                                std::stop_token stop, std::optional<QuietWatch> watch) const
{
    // A refusing copy returns its reason before anything is built, so no child starts, not even
    // the nested config or ls-remote queries below, which also pass through here.
    if (m_refusal)
        return std::unexpected(*m_refusal);
    CommandInvocation invocation;
    invocation.executablePath = m_gitPath;
    invocation.arguments = arguments;
    invocation.currentDirectory = directory;
    invocation.environment = usesNetwork ? CommandEnvironment::network() : CommandEnvironment::noninteractive();
    // The command-scope settings go into whichever environment was picked, network or
    // non-interactive, so every command carries them.
    if (!m_configEntries.isEmpty())
        CommandEnvironment::appendGitConfig(invocation.environment, m_configEntries);
    if (usesNetwork) {
        // The ssh command the repository's settings name, as git would read it (reading runs nothing).
        std::optional<QString> sshCommand;
        // An inherited GIT_SSH_COMMAND takes precedence over core.sshCommand in git, so the
        // repository's setting is only read when the environment sets none.
        if (!invocation.environment.contains(QStringLiteral("GIT_SSH_COMMAND"))) {
            // This nested query passes usesNetwork false and so never re-enters this branch; a
            // non-zero exit, as when the key is unset, leaves sshCommand absent.
            const auto configured = execute({QStringLiteral("config"), QStringLiteral("--get"), QStringLiteral("core.sshCommand")},
                                            directory, Seconds(20), false, std::nullopt, stop);
            if (configured && configured->exitCode == 0)
                sshCommand = configured->trimmedOutput();
        }
        // The time-out is settled before RemoteConnection::limit is applied, so questionTimeout
        // sees the environment as it stood before the limit was added.
        timeout = questionTimeout(arguments, directory, timeout, invocation.environment, sshCommand, stop);
        RemoteConnection::limit(invocation.environment, sshCommand, m_remoteConnectionLimit);
    }
    invocation.timeout = timeout;
    invocation.standardInput = std::move(input);
    invocation.quietWatch = std::move(watch);
    return m_runner->run(invocation, std::move(stop));
}

Seconds GitCommandRunner::questionTimeout(const QStringList& arguments, const QString& directory, Seconds timeout,
                                         const EnvironmentMap& environment, const std::optional<QString>& sshCommand,
                                         std::stop_token stop) const
{
    // indexOf gives -1 when "--" is missing, making remote 0, which the check below rejects; for
    // {"ls-remote", "--", "origin"} remote is 2 and names "origin", while a trailing "--" makes
    // remote equal to the size and is rejected too.
    const qsizetype remote = arguments.indexOf(QStringLiteral("--")) + 1;
    // Kept unchanged unless all of these hold: an ls-remote naming a remote after "--", a time-out
    // longer than the limit, and an ssh command that cannot already be handed the limit.
    if (arguments.value(0) != QStringLiteral("ls-remote") || remote <= 0 || remote >= arguments.size()
        || timeout <= m_remoteConnectionLimit
        || RemoteConnection::limitedSshCommand(environment, sshCommand, m_remoteConnectionLimit))
        return timeout;
    // The address git goes to, its insteadOf applied; asking it reaches nothing.
    const auto url = execute({QStringLiteral("ls-remote"), QStringLiteral("--get-url"), QStringLiteral("--"), arguments[remote]},
                             directory, Seconds(20), false, std::nullopt, stop);
    // Only an ssh address shortens the wait: a 60 s question with a 10 s limit gets 10 s, while an
    // https address or a failed --get-url query keeps the 60 s.
    if (url && url->exitCode == 0 && RemoteConnection::goesOverSsh(url->trimmedOutput()))
        return m_remoteConnectionLimit;
    return timeout;
}

Result<CommandResult> GitCommandRunner::checked(const QStringList& arguments, Result<CommandResult> result)
{
    // A failure to run at all passes through as it is; only a process that ran and exited non-zero
    // becomes commandFailed.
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

// Always uses the network environment, and so the connection limit and the ls-remote time-out rule
// above.
Result<CommandResult> GitCommandRunner::runWatched(const QStringList& arguments, const QString& directory,
                                                   Seconds timeout, QuietWatch watch, std::stop_token stop) const
{
    return execute(arguments, directory, timeout, true, std::nullopt, std::move(stop), std::move(watch));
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
    // Never uses the network environment; the input is moved into the invocation as git's standard
    // input.
    return checked(arguments, execute(arguments, directory, timeout, false, input, std::move(stop)));
}

std::optional<QString> GitCommandRunner::optionalString(const QStringList& arguments, const QString& directory,
                                                        Seconds timeout, std::stop_token stop) const
{
    // Failure, a non-zero exit and whitespace-only output all give the same absent value, so
    // callers cannot tell them apart.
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
    // Trims the raw bytes and decodes them with PathBytes rather than using trimmedOutput, so a
    // name that is not UTF-8 keeps its bytes.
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

GitCommandRunner GitCommandRunner::matchingCaseOf(const QString& folder) const
{
    GitCommandRunner copy = *this;
    const std::pair<QString, QString> caseSensitive{QStringLiteral("core.ignoreCase"), QStringLiteral("false")};
    // The contains check keeps repeated calls from adding the entry twice and skips the
    // file-system check once it is present.
    if (!copy.m_configEntries.contains(caseSensitive) && FolderCaseSensitivity::tellsCaseApart(folder))
        copy.m_configEntries.append(caseSensitive);
    return copy;
}

GitCommandRunner GitCommandRunner::withConfigEntries(const GitConfigEntries& entries) const
{
    GitCommandRunner copy = *this;
    // Appended as given, after the entries already held; a later entry for the same key is added
    // as well, not merged.
    copy.m_configEntries.append(entries);
    return copy;
}

GitCommandRunner GitCommandRunner::withFilterDriversOff(const QStringList& drivers) const
{
    GitCommandRunner copy = *this;
    for (const QString& driver : drivers) {
        // A driver already switched off is skipped, so each adds its entries once: "lfs" adds
        // empty filter.lfs.clean, filter.lfs.smudge and filter.lfs.process, then
        // filter.lfs.required false.
        if (copy.m_filterDriversOff.contains(driver))
            continue;
        copy.m_filterDriversOff.append(driver);
        const QString section = QStringLiteral("filter.") + driver;
        for (const char* command : {"clean", "smudge", "process"})
            copy.m_configEntries.append({section + QLatin1Char('.') + QLatin1String(command), QString()});
        copy.m_configEntries.append({section + QStringLiteral(".required"), QStringLiteral("false")});
    }
    return copy;
}

GitCommandRunner GitCommandRunner::withRemoteConnectionLimit(Seconds limit) const
{
    GitCommandRunner copy = *this;
    copy.m_remoteConnectionLimit = limit;
    return copy;
}

GitCommandRunner GitCommandRunner::refusing(Failure reason) const
{
    GitCommandRunner copy = *this;
    // Copies copy m_refusal, so every runner derived from this one refuses with the same reason.
    copy.m_refusal = std::move(reason);
    return copy;
}
