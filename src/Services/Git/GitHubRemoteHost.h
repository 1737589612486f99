// Running git: the GitHub host gh reaches a remote's repository on, among the hosts it is signed in to.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// gh serves only the GitHub hosts it is signed in to (github.com, a company's GitHub Enterprise
// server); a repository on any other host (a GitLab server, a company's own forge) is nothing gh can
// ask about, and its owner and name given alone would name a repository on gh's default host, which
// may be another's of the same name. So a remote's repository is on a GitHub host only where its
// address reaches one gh is signed in to, as gh itself resolves the address: the host as written;
// for an ssh address, the host ssh's configuration names for it (`SshHostName`: gh asks `ssh -G`
// too), "ssh.github.com" being github.com (GitHub's ssh over port 443) as gh takes it; and, where ssh
// names no other host, one named "<host>-<word>" or "<host>_<word>" after a host gh is signed in to
// ("github.com-work", the form GitHub's own guide gives an ssh alias for a second key): such a name
// is no domain name anyone can hold ("com-work" is no top-level domain), so it is an alias of the
// user's own setup for the host it names. Any other host is not one gh serves.
//
// Host names are compared without regard to letter case. A plain value; usable from any thread.
struct GitHubRemoteHost {
    // The host the address names, as written.
    QString named;
    // For an ssh address: the other host ssh's configuration names for it.
    std::optional<QString> sshHost;
    // The host gh is signed in to that the address reaches, as gh lists it; absent where none is.
    std::optional<QString> signedIn;

    // The host name ssh's configuration gives a host (`SshHostName::resolved`); absent where it
    // cannot tell.
    using SshHostNames = std::function<std::optional<QString>(const QString& host)>;

    // The host of `address` (a remote's fetch or push address) among `signedInHosts` (gh's, as `gh auth
    // status` lists them); ssh is asked only for an ssh address whose host gh is not signed in to
    // itself. Absent where the address names no host.
    static std::optional<GitHubRemoteHost> of(const QString& address, const QStringList& signedInHosts,
                                              const SshHostNames& sshHostName = {});

    // The host gh is told the repository is on (GH_HOST): the one gh is signed in to that the
    // address reaches; else the host ssh takes it for ("ssh.github.com" being github.com), or
    // github.com for an alias named after it ("github.com-work"), gh's own default host needing no
    // sign-in to be named; else the host as named.
    QString toldHost() const;

    // The host gh is told a repository at `address` is on (toldHost); the hosts gh is signed in to
    // (`signedInHosts`) are asked only where the address does not name github.com. Absent where the
    // address names no host.
    static std::optional<QString> toldHostOf(const QString& address, const std::function<QStringList()>& signedInHosts,
                                             const SshHostNames& sshHostName = {});

    bool operator==(const GitHubRemoteHost&) const = default;
};
