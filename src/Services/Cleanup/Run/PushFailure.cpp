// Cleanup run: tells a refused update from a remote git could not use, from git's push output.
#include "Services/Cleanup/Run/PushFailure.h"

#include "Services/Git/RemoteFailure.h"
#include "Services/Git/SignInWait.h"
#include "Shared/Formatting/Sentences.h"

#include <QStringList>

namespace {

// Git lists each ref the remote would not take as "! [rejected] … (non-fast-forward)", or, where
// the remote's own checks declined it, "! [remote rejected] … (pre-receive hook declined)".
bool refusedTheUpdate(const QString& errorOutput)
{
    for (const QString& line : errorOutput.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("! [rejected]")) || trimmed.startsWith(QLatin1String("! [remote rejected]")))
            return true;
    }
    return false;
}

} // namespace

std::optional<Failure> PushFailure::of(const Result<CommandResult>& pushed, const PushAddresses& addresses,
                                       const GitCommandRunner& git, const QString& directory)
{
    if (!pushed && !pushed.error().is<TallowmereError::CommandTimedOut>())
        return pushed.error();
    if (pushed && pushed->exitCode == 0)
        return std::nullopt;
    if (pushed && refusedTheUpdate(pushed->standardError))
        return Failure(TallowmereError::pushRejected(pushed->standardError));

    std::optional<RemoteFailure> failure = RemoteFailure::of(pushed);
    if (!failure)
        return std::nullopt;
    const QStringList& urls = addresses.pushURLs.isEmpty() ? addresses.fetchURLs : addresses.pushURLs;
    SignInWait::note(failure, git, directory, urls.value(0));
    // Git's words name the address where it matters; several push URLs are named by them.
    const std::optional<QString> address =
        addresses.pushesElsewhere() && addresses.pushURLs.size() == 1 ? std::optional(addresses.pushURLs.first()) : std::nullopt;
    const auto unfinishedWithin =
        failure->kind == RemoteFailure::Kind::unfinished ? std::optional(failure->limitSeconds) : std::nullopt;
    return Failure(TallowmereError::pushFailed(
        Sentences::joined({failure->clause(PushAddresses::named(addresses.remote, address)), failure->advice(),
                           failure->gitsWords()}),
        unfinishedWithin));
}
