// Git: asks `git remote get-url` for a remote's fetch and push addresses.
#include "Services/Git/PushAddresses.h"

#include "Shared/Formatting/CredentialMasking.h"
#include "Shared/Foundation/PathBytes.h"

using namespace std::chrono_literals;

Result<PushAddresses> PushAddresses::of(const GitCommandRunner& git, const QString& remote, const QString& directory)
{
    // Runs one checked query with a 20-second limit and decodes git's bytes into one URL per
    // non-empty line. A failure goes back as git's own error.
    const auto urls = [&](QStringList query) -> Result<QStringList> {
        const auto listed = git.runChecked(query, directory, 20s);
        if (!listed)
            return std::unexpected(listed.error());
        return PathBytes::decode(listed->standardOutput.trimmed()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    auto fetchURLs = urls({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("--all"), QStringLiteral("--"), remote});
    if (!fetchURLs)
        return std::unexpected(fetchURLs.error());
    auto pushURLs = urls({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("--push"), QStringLiteral("--all"),
                          QStringLiteral("--"), remote});
    if (!pushURLs)
        return std::unexpected(pushURLs.error());
    // Both queries must succeed; the first failure is returned and the second query is then not
    // run.
    return PushAddresses{remote, std::move(*fetchURLs), std::move(*pushURLs)};
}

QStringList PushAddresses::targets() const
{
    // With fetch ["A"] and push ["B"], the result is ["B"]; with push ["A"] or no push URLs, it is
    // ["origin"].
    return pushesElsewhere() ? pushURLs : QStringList{remote};
}

std::optional<QString> PushAddresses::pushAddress(const QString& target) const
{
    // Only a remote that pushes elsewhere gives its target back as an address, so `named` then
    // adds the masked URL.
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
