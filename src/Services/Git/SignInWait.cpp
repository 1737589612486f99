// Git: reads the credential helper that applies to an address, as git matches it.
#include "Services/Git/SignInWait.h"

using namespace std::chrono_literals;

bool SignInWait::helperAsked(const GitCommandRunner& git, const QString& directory, const QString& url)
{
    if (!url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)
        && !url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        return false;
    // The value of the best match for the address; an empty one (a reset) names no helper.
    const auto helper = git.optionalString({QStringLiteral("config"), QStringLiteral("--get-urlmatch"),
                                            QStringLiteral("credential.helper"), url},
                                           directory, 20s);
    return helper.has_value();
}

void SignInWait::note(std::optional<RemoteFailure>& failure, const GitCommandRunner& git, const QString& directory,
                      const QString& url)
{
    if (failure && failure->kind == RemoteFailure::Kind::unfinished)
        failure->signInMayWait = helperAsked(git, directory, url);
}
