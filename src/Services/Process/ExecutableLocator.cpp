/*
 * Finds git and gh by trying, in order, a user override and then fixed candidate paths, each of
 * which must be an executable regular file. For git alone, when none qualifies, it runs xcrun
 * --find git through SystemProcessRunner with a bounded time-out and accepts the answer only if
 * that is executable too. Every returned path goes through found(), so callers receive an absolute
 * path.
 */
#include "Services/Process/ExecutableLocator.h"

#include "Services/Process/CommandEnvironment.h"
#include "Services/Process/SystemProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

ExecutableLocator::SearchLocations ExecutableLocator::standardLocations()
{
    SearchLocations locations;
    locations.git = {QStringLiteral("/usr/bin/git"), QStringLiteral("/opt/homebrew/bin/git"),
                     QStringLiteral("/usr/local/bin/git")};
    locations.gitHubCLI = {QStringLiteral("/usr/bin/gh"), QStringLiteral("/opt/homebrew/bin/gh"),
                           QStringLiteral("/usr/local/bin/gh"), QStringLiteral("/opt/local/bin/gh")};
    locations.xcrun = QStringLiteral("/usr/bin/xcrun");
    return locations;
}

ExecutableLocator::ExecutableLocator(std::optional<QString> gitOverride, std::optional<QString> gitHubCLIOverride,
                                     SearchLocations locations)
    : m_gitOverride(std::move(gitOverride)),
      m_gitHubCLIOverride(std::move(gitHubCLIOverride)),
      m_locations(std::move(locations))
{
}

Result<QString> ExecutableLocator::locateGit() const
{
    // An override that is not executable is passed over without error, and the candidates are
    // tried next.
    if (auto path = firstExecutable(m_gitOverride, m_locations.git))
        return *path;
    if (auto answer = xcrunFind(QStringLiteral("git")))
        return *answer;
    return std::unexpected(Failure(TallowmereError::gitNotInstalled()));
}

Result<QString> ExecutableLocator::locateGitHubCLI() const
{
    if (auto path = firstExecutable(m_gitHubCLIOverride, m_locations.gitHubCLI))
        return *path;
    return std::unexpected(Failure(TallowmereError::gitHubCLINotInstalled()));
}

std::optional<QString> ExecutableLocator::firstExecutable(const std::optional<QString>& override,
                                                          const QStringList& candidates)
{
    if (override && isExecutable(*override))
        return found(*override);
    for (const QString& candidate : candidates)
        if (isExecutable(candidate))
            return found(candidate);
    return std::nullopt;
}

std::optional<QString> ExecutableLocator::xcrunFind(const QString& tool) const
{
    if (!isExecutable(m_locations.xcrun))
        return std::nullopt;

    CommandInvocation invocation;
    invocation.executablePath = found(m_locations.xcrun);
    invocation.arguments = {QStringLiteral("--find"), tool};
    invocation.environment = CommandEnvironment::noninteractive();
    invocation.timeout = m_locations.xcrunTimeout;
    // Its error output is never read; a failure of any kind means nothing was found.
    const auto result = SystemProcessRunner(std::chrono::milliseconds(500)).run(invocation);
    // A start failure, a time-out and a non-zero exit all read as "not found".
    if (!result || result->exitCode != 0)
        return std::nullopt;
    const QString answer = result->trimmedOutput();
    // Trimming drops the trailing newline. Output that is not an executable file is rejected, so
    // the search ends in gitNotInstalled.
    if (!isExecutable(answer))
        return std::nullopt;
    return found(answer);
}

bool ExecutableLocator::isExecutable(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // isFile follows links, so a link to an executable file counts; access with X_OK checks the
    // real user's permission.
    return info.isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

QString ExecutableLocator::found(const QString& path)
{
    // With working folder /home/u, bin/git becomes /home/u/bin/git; the working folder used is the
    // one at call time.
    return QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}
