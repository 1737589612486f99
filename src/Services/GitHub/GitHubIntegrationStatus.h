#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Whether gh is installed and signed in, and to which hosts.
struct GitHubIntegrationStatus {
    bool isInstalled = false;
    // The first line of `gh --version`.
    std::optional<QString> version;
    // The signed-in hosts, in order of first mention, without repeats.
    QStringList authenticatedHosts;
    std::optional<QString> executablePath;
    // A sentence for the user when something is wrong.
    std::optional<QString> errorDescription;

    bool isAuthenticated() const { return !authenticatedHosts.isEmpty(); }
    // Not installed, nothing known: shown until the first check and while there is no service.
    static GitHubIntegrationStatus unavailable() { return {}; }

    bool operator==(const GitHubIntegrationStatus&) const = default;
};
