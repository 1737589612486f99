// GitHub: tells gh the host of the repository a call is about, and which tokens may go there.
#include "Services/GitHub/GitHubHostAccess.h"

#include "Models/GitRemoteURL.h"

GitHubHostAccess GitHubHostAccess::of(const std::optional<QString>& host, const SignedInHosts& signedInHosts)
{
    if (!host)
        return {};
    // gh may talk to its default host without a sign-in check and sends it only the tokens meant for it.
    if (*host == GitRemoteURL::defaultGitHubHost)
        return {*host, false};
    // Host names are the same whatever their letter case.
    const QStringList signedIn = signedInHosts ? signedInHosts() : QStringList();
    return {*host, !signedIn.contains(*host, Qt::CaseInsensitive)};
}

std::optional<QString> GitHubHostAccess::namedHost() const
{
    if (!ghHost || withholdsEnterpriseTokens || ghHost->compare(GitRemoteURL::defaultGitHubHost, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return ghHost;
}

void GitHubHostAccess::applyTo(EnvironmentMap& environment) const
{
    if (ghHost)
        environment.insert(QStringLiteral("GH_HOST"), *ghHost);
    else
        environment.remove(QStringLiteral("GH_HOST"));
    if (withholdsEnterpriseTokens) {
        environment.remove(QStringLiteral("GH_ENTERPRISE_TOKEN"));
        environment.remove(QStringLiteral("GITHUB_ENTERPRISE_TOKEN"));
    }
}
