#pragma once

#include <QString>

#include <optional>

// Reads the host out of the URL forms Git accepts for a remote: URLs with a scheme
// ("ssh://git@host:22/org/repo", "https://host/org/repo") and the scp-like forms
// ("git@host:org/repo", "host:org/repo").
namespace GitRemoteURL {

// The host `gh` talks to when none is configured.
inline const QString defaultGitHubHost = QStringLiteral("github.com");

// The host as written (letter case kept; no user, port or path), absent for local paths,
// empty texts and texts with no recognisable host. Works on the raw URL, credentials included.
std::optional<QString> host(const QString& url);

// "<owner>/<name>" of a URL with a host whose path is exactly those two parts (a trailing ".git"
// and slashes dropped), as GitHub names a repository; absent for anything else.
std::optional<QString> ownerAndName(const QString& url);

} // namespace GitRemoteURL
