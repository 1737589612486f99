#pragma once

#include "Shared/Errors/Failure.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Finds the git and gh executables every other command runs: the user's override first, then
// fixed install locations, and for git only, finally the developer-tools locator. A throw-away
// value: nothing is cached, so a changed override or a newly installed tool is seen next time.
class ExecutableLocator {
public:
    // Where to look. Tests substitute their own folders.
    struct SearchLocations {
        QStringList git;
        QStringList gitHubCLI;
        // The developer-tools locator asked `--find git` when no listed git exists.
        QString xcrun;
        // The locator runs only when every listed git is missing; a hung one must not freeze
        // the caller, which may be the user interface.
        std::chrono::milliseconds xcrunTimeout{10'000};
    };

    // /usr/bin comes first for both tools: that is where the distribution installs them.
    static SearchLocations standardLocations();

    ExecutableLocator(std::optional<QString> gitOverride, std::optional<QString> gitHubCLIOverride,
                      SearchLocations locations = standardLocations());

    // The path of an executable git, or gitNotInstalled.
    Result<QString> locateGit() const;
    // The path of an executable gh, or gitHubCLINotInstalled. Never asks the developer-tools locator.
    Result<QString> locateGitHubCLI() const;

    const std::optional<QString>& gitOverride() const { return m_gitOverride; }
    const std::optional<QString>& gitHubCLIOverride() const { return m_gitHubCLIOverride; }

private:
    // The override when it is executable, else the first executable candidate.
    static std::optional<QString> firstExecutable(const std::optional<QString>& override, const QStringList& candidates);
    std::optional<QString> xcrunFind(const QString& tool) const;
    // An existing file (not a folder) that the current user may execute. The text is taken as
    // it is: no trimming, no "~" expansion, links followed only as the system follows them.
    static bool isExecutable(const QString& path);
    // The found path as an absolute path of the same text (a relative one against the working folder).
    static QString found(const QString& path);

    std::optional<QString> m_gitOverride;
    std::optional<QString> m_gitHubCLIOverride;
    SearchLocations m_locations;
};
