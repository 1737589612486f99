// Running git: matches a remote's host, or the host ssh takes it for, with gh's signed-in hosts.
#include "Services/Git/GitHubRemoteHost.h"

#include "Models/GitRemoteURL.h"
#include "Services/Git/RemoteConnection.h"

#include <algorithm>

namespace {

const QString sshOverHttpsPort = QStringLiteral("ssh.github.com");

std::optional<QString> among(const QStringList& hosts, const QString& host)
{
    const auto found = std::ranges::find_if(hosts, [&](const QString& candidate) {
        return candidate.compare(host, Qt::CaseInsensitive) == 0;
    });
    return found == hosts.end() ? std::nullopt : std::optional(*found);
}

// The host gh takes an ssh host for: GitHub's ssh host on port 443 is github.com.
QString sshServed(const QString& host)
{
    return host.compare(sshOverHttpsPort, Qt::CaseInsensitive) == 0 ? GitRemoteURL::defaultGitHubHost : host;
}

// The host gh is signed in to that `host` is named after: "<host>-<word>" or "<host>_<word>", the
// word without a dot, so that the whole is no domain name.
std::optional<QString> namedAfter(const QStringList& hosts, const QString& host)
{
    const auto found = std::ranges::find_if(hosts, [&](const QString& candidate) {
        if (candidate.isEmpty() || host.size() <= candidate.size() + 1 || !host.startsWith(candidate, Qt::CaseInsensitive))
            return false;
        const QChar separator = host.at(candidate.size());
        const QString word = host.mid(candidate.size() + 1);
        return (separator == QLatin1Char('-') || separator == QLatin1Char('_')) && !word.contains(QLatin1Char('.'));
    });
    return found == hosts.end() ? std::nullopt : std::optional(*found);
}

} // namespace

std::optional<GitHubRemoteHost> GitHubRemoteHost::of(const QString& address, const QStringList& signedInHosts,
                                                     const SshHostNames& sshHostName)
{
    const auto named = GitRemoteURL::host(address);
    if (!named)
        return std::nullopt;
    GitHubRemoteHost found{*named, std::nullopt, std::nullopt};
    const bool overSsh = RemoteConnection::goesOverSsh(address);
    // An https address reaches the host it names; ssh's aliases concern ssh alone.
    if ((found.signedIn = among(signedInHosts, *named)) || !overSsh)
        return found;
    if (const auto resolved = sshHostName ? sshHostName(*named) : std::nullopt;
        resolved && resolved->compare(*named, Qt::CaseInsensitive) != 0) {
        found.sshHost = resolved;
        found.signedIn = among(signedInHosts, sshServed(*resolved));
        return found;
    }
    found.signedIn = among(signedInHosts, sshServed(*named));
    if (!found.signedIn)
        found.signedIn = namedAfter(signedInHosts, *named);
    return found;
}

QString GitHubRemoteHost::toldHost() const
{
    if (signedIn)
        return *signedIn;
    const QString reached = sshServed(sshHost.value_or(named));
    return namedAfter({GitRemoteURL::defaultGitHubHost}, reached).value_or(reached);
}

std::optional<QString> GitHubRemoteHost::toldHostOf(const QString& address,
                                                    const std::function<QStringList()>& signedInHosts,
                                                    const SshHostNames& sshHostName)
{
    const auto named = GitRemoteURL::host(address);
    if (!named)
        return std::nullopt;
    if (named->compare(GitRemoteURL::defaultGitHubHost, Qt::CaseInsensitive) == 0)
        return GitRemoteURL::defaultGitHubHost;
    const auto reached = of(address, signedInHosts ? signedInHosts() : QStringList(), sshHostName);
    return reached ? std::optional(reached->toldHost()) : std::nullopt;
}
