// Git: asks `git remote get-url` for a remote's fetch and push addresses.
#include "Services/Git/PushAddresses.h"

#include "Shared/Formatting/CredentialMasking.h"

using namespace std::chrono_literals;

PushAddresses PushAddresses::of(const GitCommandRunner& git, const QString& remote, const QString& directory)
{
    const QStringList fetchQuery{QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("--all"),
                                 QStringLiteral("--"), remote};
    const QStringList pushQuery{QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("--push"),
                                QStringLiteral("--all"), QStringLiteral("--"), remote};
    PushAddresses addresses{remote, {}, {}};
    if (const auto fetchURLs = git.optionalName(fetchQuery, directory, 20s))
        addresses.fetchURLs = fetchURLs->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (const auto pushURLs = git.optionalName(pushQuery, directory, 20s))
        addresses.pushURLs = pushURLs->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return addresses;
}

QStringList PushAddresses::targets() const
{
    return pushesElsewhere() ? pushURLs : QStringList{remote};
}

std::optional<QString> PushAddresses::pushAddress(const QString& target) const
{
    if (!pushesElsewhere())
        return std::nullopt;
    return target;
}

QString PushAddresses::named(const QString& remote, const std::optional<QString>& pushAddress)
{
    if (!pushAddress)
        return remote;
    return remote + QStringLiteral(" at its push address ") + CredentialMasking::masked(*pushAddress);
}
