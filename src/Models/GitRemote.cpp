/*
 * Derives a remote's host from its push URL and, from that host, whether the remote counts as
 * GitHub.
 */
#include "Models/GitRemote.h"

#include "Models/GitRemoteURL.h"

std::optional<QString> GitRemote::host() const
{
    return GitRemoteURL::host(pushURL);
}

bool GitRemote::isGitHub() const
{
    const auto found = host();
    if (!found)
        return false;
    const QString& github = GitRemoteURL::defaultGitHubHost;
    // All three tests are case-sensitive: "api.github.com" passes the suffix test and
    // "mygithub.local" passes the contains test, but "GitHub.com" fails all three.
    return *found == github || found->endsWith(QLatin1Char('.') + github) || found->contains(QLatin1String("github"));
}

size_t qHash(const GitRemote& remote, size_t seed) noexcept
{
    return qHashMulti(seed, remote.name, remote.fetchURL, remote.pushURL);
}
