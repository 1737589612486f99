// Git: the one way the system runs git, and copies whose queries run no repository's filters.
#pragma once

#include "Services/Process/CommandEnvironment.h"
#include "Services/Process/CommandResult.h"
#include "Services/Process/ProcessRunning.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stop_token>

// The one way the system runs git: the located executable bound to a process runner.
//
// Arguments are an argument vector handed to git unchanged: no shell, no quoting, no option
// of the runner's own. Callers keep every text that comes from outside (a path, a branch or
// remote name) as one argument of its own, and put "--" before it wherever git accepts one,
// so a name beginning with "-" is never read as an option. The directory is only ever the
// child's working directory.
//
// Every command shows untracked files as git does by default, whatever the user's
// `status.showUntrackedFiles` says: `git worktree remove` asks git status whether untracked files
// would be lost, and a user's "no" would let it delete them without a word.
//
// The queries the program makes on its own initiative go through the copy `ReadOnlyGitQueries`
// makes, which switches off the filter drivers a repository's own configuration names.
//
// A plain value: copy it freely and use it from any thread; each call is one child process.
class GitCommandRunner {
public:
    GitCommandRunner(std::shared_ptr<ProcessRunning> runner, QString gitPath);

    // The result of any exit status. Fails only as the process runner does: git cannot be
    // started (commandFailed, exit code -1), runs out of time, or `stop` is requested.
    // `usesNetwork` gives the child the environment for commands that reach a remote, with the
    // remote connection limit (`RemoteConnection`): git's ssh gives up on a host that does not
    // answer within it; a query over ssh through a program that cannot be handed the limit ends
    // within it.
    Result<CommandResult> run(const QStringList& arguments, const QString& directory, Seconds timeout,
                              bool usesNetwork = false, std::stop_token stop = {}) const;

    // As `run` for a command that reaches a remote, `watch` told while git runs what it has written
    // to its standard error and when it has gone quiet (QuietWatch).
    Result<CommandResult> runWatched(const QStringList& arguments, const QString& directory, Seconds timeout,
                                     QuietWatch watch, std::stop_token stop = {}) const;

    // As `run`, and a non-zero exit fails with commandFailed naming "git" and every argument,
    // carrying git's exit code and its trimmed error output.
    Result<CommandResult> runChecked(const QStringList& arguments, const QString& directory, Seconds timeout,
                                     bool usesNetwork = false, std::stop_token stop = {}) const;

    // The trimmed output of a command that exited 0; absent on any failure or an empty output.
    std::optional<QString> optionalString(const QStringList& arguments, const QString& directory, Seconds timeout,
                                          std::stop_token stop = {}) const;

    // As `optionalString`, the output decoded by `PathBytes::decode`: for a name git prints (a
    // ref, a path), which need not be UTF-8 and must not become another name on the way.
    std::optional<QString> optionalName(const QStringList& arguments, const QString& directory, Seconds timeout,
                                        std::stop_token stop = {}) const;

    // Whether the command exited 0; false on any failure.
    bool succeeds(const QStringList& arguments, const QString& directory, Seconds timeout,
                  std::stop_token stop = {}) const;

    // As `runChecked` in the non-interactive environment, with `input` written to git's standard
    // input: for lists too long for an argument vector, read by git from "-".
    Result<CommandResult> runCheckedWithInput(const QStringList& arguments, const QByteArray& input,
                                              const QString& directory, Seconds timeout,
                                              std::stop_token stop = {}) const;

    // A copy whose commands tell names that differ only in case apart (`core.ignoreCase` false)
    // wherever `folder`, a worktree's top, lies on a volume that does (FolderCaseSensitivity),
    // whatever the repository's configuration says; elsewhere the settings stand.
    GitCommandRunner matchingCaseOf(const QString& folder) const;

    // A copy whose commands carry `entries` in their command scope as well, after this runner's own.
    GitCommandRunner withConfigEntries(const GitConfigEntries& entries) const;

    // A copy whose commands switch off each filter driver of `drivers` (by name): empty `clean`,
    // `smudge` and `process` (an empty command is no filter) and `required` false in their command
    // scope, so a file under one is read as it lies on disk.
    GitCommandRunner withFilterDriversOff(const QStringList& drivers) const;
    // The filter drivers this copy's commands switch off, each once, in the order they were added.
    const QStringList& filterDriversOff() const { return m_filterDriversOff; }

    // A copy whose commands that reach a remote wait at most `limit` for its host to answer
    // (`RemoteConnection::standardLimit` unless set).
    GitCommandRunner withRemoteConnectionLimit(Seconds limit) const;
    Seconds remoteConnectionLimit() const { return m_remoteConnectionLimit; }

    // A copy that starts nothing: every command of it, and of any copy made from it, fails with
    // `reason`.
    GitCommandRunner refusing(Failure reason) const;

    // The check `runChecked` makes of a result of `run` for `arguments`: a non-zero exit fails with
    // commandFailed naming "git" and every argument, carrying git's exit code and its trimmed error
    // output. For a caller that reads some exit codes other than 0 as answers first.
    static Result<CommandResult> checked(const QStringList& arguments, Result<CommandResult> result);

    const std::shared_ptr<ProcessRunning>& runner() const { return m_runner; }
    const QString& gitPath() const { return m_gitPath; }

private:
    Result<CommandResult> execute(const QStringList& arguments, const QString& directory, Seconds timeout,
                                  bool usesNetwork, std::optional<QByteArray> input, std::stop_token stop,
                                  std::optional<QuietWatch> watch = std::nullopt) const;
    // The time-out of a question to a remote (`ls-remote`): `timeout`, or the connection limit where
    // the remote is reached over ssh through a program that cannot be handed the limit (a wrapper
    // script, plink): the question then waits no longer than ssh itself would.
    Seconds questionTimeout(const QStringList& arguments, const QString& directory, Seconds timeout,
                            const EnvironmentMap& environment, const std::optional<QString>& sshCommand,
                            std::stop_token stop) const;

    std::shared_ptr<ProcessRunning> m_runner;
    QString m_gitPath;
    // Added to git's command-scope settings of every command.
    GitConfigEntries m_configEntries{{QStringLiteral("status.showUntrackedFiles"), QStringLiteral("normal")}};
    QStringList m_filterDriversOff;
    Seconds m_remoteConnectionLimit;
    // Why this copy runs nothing.
    std::optional<Failure> m_refusal;
};
