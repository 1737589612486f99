// Cleanup run: tells a refused update from a remote git could not use, from git's push output.
#include "Services/Cleanup/Run/PushFailure.h"

#include "Services/Cleanup/Run/PushProgress.h"
#include "Services/Git/PrePushHook.h"
#include "Services/Git/RemoteFailure.h"
#include "Services/Git/SignInWait.h"
#include "Shared/Formatting/Sentences.h"

#include <QRegularExpression>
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

constexpr qsizetype longestHookWords = 400;

// What the hook printed (to git's standard output and error), without git's own closing line and
// the colours of a terminal; its last words where it said much, as a failing test run ends with
// what failed.
QString hookWords(const CommandResult& pushed)
{
    static const QRegularExpression colour(QStringLiteral("\x1b\[[0-9;?]*[A-Za-z]"));
    QStringList lines;
    for (const QString& printed : {pushed.outputString(), pushed.standardError}) {
        for (const QString& line : printed.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
            const QString trimmed = QString(line).remove(colour).trimmed();
            if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1String("error: failed to push some refs to ")))
                lines.append(trimmed);
        }
    }
    QString words = lines.join(QLatin1Char(' '));
    if (words.size() > longestHookWords)
        words = QChar(0x2026) + words.right(longestHookWords - 1);
    return words;
}

// Git ran the repository's pre-push hook before sending anything, and it ended the push.
Failure hookStopped(const CommandResult& pushed, const QString& remote, const QString& hook)
{
    const QString said = hookWords(pushed);
    return Failure(TallowmereError::pushFailed(Sentences::joined(
        {QStringLiteral("the repository's pre-push hook (") + hook + QStringLiteral(") stopped it, so nothing was sent to the remote ")
             + remote,
         said.isEmpty() ? QStringLiteral("The hook printed nothing") : QStringLiteral("The hook said: ") + said,
         QStringLiteral("Fix what the hook found, then try again: Tallowmere never skips a hook")})));
}

// What git said of a push that failed, its progress left out. Once git had begun to send, only its
// own lines from then on: the pre-push hook's words, all printed before, are no account of the
// remote. Nor is "Everything up-to-date", which git prints whenever the remote told it of no ref it
// updated, as a remote that hung up told of none.
QString gitsWords(const QString& errorOutput, bool sending)
{
    if (!sending)
        return PushProgress::withoutProgress(errorOutput);
    QStringList lines = PushProgress::saidWhileSending(errorOutput).split(QLatin1Char('\n'));
    lines.removeAll(QStringLiteral("Everything up-to-date"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

std::optional<Failure> PushFailure::of(const Result<CommandResult>& pushed, const QByteArray& writtenBeforeTheLimit,
                                       const PushAddresses& addresses, const GitCommandRunner& git, const QString& directory)
{
    if (!pushed && !pushed.error().is<TallowmereError::CommandTimedOut>())
        return pushed.error();
    if (pushed && pushed->exitCode == 0)
        return std::nullopt;
    // Git runs the repository's pre-push hook before it sends anything, and begins to send (and to
    // show its progress, which the push asks for) only once the hook let the push go.
    const QByteArray written = pushed ? pushed->standardError.toUtf8() : writtenBeforeTheLimit;
    const bool sending = PushProgress::read(written).standing != PushProgress::Standing::notBegun;
    Result<CommandResult> told = pushed;
    if (told)
        told->standardError = gitsWords(told->standardError, sending);
    if (told && refusedTheUpdate(told->standardError))
        return Failure(TallowmereError::pushRejected(told->standardError));
    // Git ends a push it could not connect for with 128 and its own words; with 1 when a hook or
    // the remote refused it, and the remote's refusal lists the refs it refused. What is left, where
    // git sent nothing, is the repository's own hook, whose words are no account of the remote; what
    // failed once git was sending is the remote's, or the connection's.
    if (told && told->exitCode == 1 && !sending) {
        if (const auto hook = PrePushHook::path(git, directory))
            return hookStopped(*told, addresses.remote, *hook);
    }

    std::optional<RemoteFailure> failure = RemoteFailure::of(told);
    if (!failure)
        return std::nullopt;
    const QStringList& urls = addresses.pushURLs.isEmpty() ? addresses.fetchURLs : addresses.pushURLs;
    SignInWait::note(failure, git, directory, urls.value(0));
    // Git's words name the address where it matters; several push URLs are named by them.
    const std::optional<QString> address =
        addresses.pushesElsewhere() && addresses.pushURLs.size() == 1 ? std::optional(addresses.pushURLs.first()) : std::nullopt;
    const auto unfinishedWithin =
        failure->kind == RemoteFailure::Kind::unfinished ? std::optional(failure->limitSeconds) : std::nullopt;
    // Git says nothing while the hook runs: a hook that outlasts the limit (a whole test suite) is no
    // slow network. One that let git begin to send is not what kept it.
    if (unfinishedWithin && !failure->signInMayWait && !sending) {
        if (const auto hook = PrePushHook::path(git, directory))
            return Failure(TallowmereError::pushFailed(
                Sentences::joined({failure->clause(PushAddresses::named(addresses.remote, address)),
                                   QStringLiteral("The repository's pre-push hook (") + hook.value()
                                       + QStringLiteral(") may still have been running, or the remote may not have answered: "
                                                        "try again, and if it keeps happening, run the hook's checks yourself "
                                                        "to see what keeps them waiting")}),
                unfinishedWithin));
    }
    return Failure(TallowmereError::pushFailed(
        Sentences::joined({failure->clause(PushAddresses::named(addresses.remote, address)), failure->advice(),
                           failure->gitsWords()}),
        unfinishedWithin));
}
