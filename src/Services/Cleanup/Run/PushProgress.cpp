// Cleanup run: reads git's progress lines of a push, and words what the push waits on.
#include "Services/Cleanup/Run/PushProgress.h"

#include "Shared/Formatting/CredentialMasking.h"
#include "Shared/Formatting/Sentences.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

// Caps what the remote said at 200 characters, the ellipsis included.
constexpr qsizetype longestWords = 200;

const QString remotePrefix = QStringLiteral("remote:");

// The lines git wrote, each progress update (ended by a carriage return) a line of its own.
QStringList linesOf(const QString& errorOutput)
{
    QStringList lines;
    // Splitting on carriage returns as well as newlines turns each in-place progress update into a
    // line of its own. Blank and whitespace-only pieces are dropped.
    for (const QString& line : errorOutput.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts)) {
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

// Git's own progress while it sends (git runs in the C locale, so its words are these).
bool isSending(const QString& line)
{
    // Delta compression is announced before any objects are written, so it also counts as sending.
    static const QRegularExpression sending(
        QStringLiteral("^(Enumerating objects|Counting objects|Compressing objects|Writing objects):|^Delta compression using up to "));
    return sending.match(line).hasMatch();
}

bool isTotal(const QString& line)
{
    // Git prints "Total" once the pack is written. Both numbers in it are required for a match.
    static const QRegularExpression total(QStringLiteral("^Total \\d+ \\(delta \\d+\\)"));
    return total.match(line).hasMatch();
}

// What git's transport, or the ssh under it, writes of a connection that failed while git sent: from
// processes of their own, at the same time as git's progress, and so at times before its first line.
bool isTransportFailure(const QString& line)
{
    // These lines can come before git's own progress. saidWhileSending therefore counts them as
    // the start of sending, so the transport's words are kept.
    static const QRegularExpression transport(QStringLiteral(
        "^(error: RPC failed;|send-pack: |fatal: the remote end hung up|client_loop: )|^Connection to .+ closed by remote host"));
    return transport.match(line).hasMatch();
}

// The remote's own progress as it takes the work in.
bool isRemoteProgress(const QString& line)
{
    // The remote's "Total" line has its own prefix, so isTotal does not match it. Matching it here
    // keeps it from being taken as something the remote said.
    static const QRegularExpression progress(
        QStringLiteral("^remote: (Resolving deltas|Unpacking objects|Checking connectivity|Checking objects|Enumerating "
                       "objects|Counting objects|Compressing objects):|^remote: Total \\d+ \\(delta \\d+\\)"));
    return progress.match(line).hasMatch();
}

QString seconds(Seconds duration)
{
    // Rounds to whole seconds and never shows fewer than one. An example: 0.4 s rounds to 0 and is
    // shown as 1, while 2.6 s is shown as 3.
    return QString::number(std::max(1L, std::lround(duration.count())));
}

QString remoteSaidSentence(const PushProgress::Reading& reading)
{
    return reading.remoteSaid.isEmpty() ? QString() : QStringLiteral("The remote said: ") + reading.remoteSaid;
}

} // namespace

PushProgress::Reading PushProgress::read(const QByteArray& errorSoFar)
{
    Reading reading;
    for (const QString& line : linesOf(QString::fromUtf8(errorSoFar))) {
        if (isTotal(line)) {
            // A "Total" line moves the standing to sent from any standing. Later sending lines
            // cannot move it back, because they only change notBegun.
            reading.standing = Standing::sent;
        } else if (isSending(line)) {
            if (reading.standing == Standing::notBegun)
                reading.standing = Standing::sending;
            // This keeps the latest progress line, even after the Total line. It is the line shown
            // when the push stalls.
            reading.lastProgress = line.simplified();
        } else if (line.startsWith(remotePrefix) && !isRemoteProgress(line)) {
            // When the remote says several things, the last non-empty line it said wins.
            if (const QString said = line.mid(remotePrefix.size()).trimmed(); !said.isEmpty())
                reading.remoteSaid = said;
        }
    }
    if (reading.remoteSaid.size() > longestWords)
        reading.remoteSaid = reading.remoteSaid.left(longestWords - 1) + QChar(0x2026);
    // Masking runs after truncation, on the text that will actually be shown.
    reading.remoteSaid = CredentialMasking::masked(reading.remoteSaid);
    return reading;
}

QString PushProgress::waitingText(const QString& remote, const QByteArray& errorSoFar, Seconds quietFor)
{
    const Reading reading = read(errorSoFar);
    const QString named = QStringLiteral("the remote ") + remote;
    QString waiting;
    // Each of the three standings sets waiting, so no case leaves it empty.
    switch (reading.standing) {
    case Standing::notBegun:
        waiting = QStringLiteral("Waiting for ") + named
                + QStringLiteral(" to answer the push, or for the repository's pre-push hook to finish: nothing was sent in ")
                + seconds(quietFor) + QStringLiteral(" seconds");
        break;
    case Standing::sending:
        waiting = QStringLiteral("Waiting for ") + named + QStringLiteral(" to take the rest of the push: it has taken nothing more in ")
                + seconds(quietFor) + QStringLiteral(" seconds (") + reading.lastProgress + QLatin1Char(')');
        break;
    case Standing::sent:
        waiting = QStringLiteral("Waiting for ") + named
                + QStringLiteral(" to finish accepting the push: all of it was sent, and a server hook may still be running");
        break;
    }
    // The remote's words follow as a second sentence. When the remote said nothing, that part is
    // an empty string.
    return Sentences::joined({waiting, remoteSaidSentence(reading)});
}

QString PushProgress::unfinishedText(const QString& remote, Seconds limit, const QByteArray& errorSoFar)
{
    const Reading reading = read(errorSoFar);
    QString where;
    switch (reading.standing) {
    case Standing::notBegun:
        where = QStringLiteral("nothing was sent (the remote had not answered, or the repository's pre-push hook was still "
                               "running)");
        break;
    case Standing::sending:
        where = QStringLiteral("the remote had taken only part of it (") + reading.lastProgress + QLatin1Char(')');
        break;
    case Standing::sent:
        where = QStringLiteral("all of it was sent, and the remote had not finished accepting it (a server hook may have been "
                               "running)");
        break;
    }
    return Sentences::joined({QStringLiteral("The push to the remote ") + remote + QStringLiteral(" did not finish within ")
                                  + seconds(limit) + QStringLiteral(" seconds: ") + where,
                              remoteSaidSentence(reading)});
}

QString PushProgress::withoutProgress(const QString& errorOutput)
{
    QStringList kept;
    for (const QString& line : linesOf(errorOutput)) {
        // Drops git's and the remote's progress alike, and keeps everything else in order. That
        // includes what a pre-push hook printed.
        if (!isSending(line) && !isTotal(line) && !isRemoteProgress(line))
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

QString PushProgress::saidWhileSending(const QString& errorOutput)
{
    QStringList kept;
    bool sending = false;
    for (const QString& line : linesOf(errorOutput)) {
        const bool progress = isSending(line) || isTotal(line);
        // Once set, sending stays set. Everything before git's first progress or transport-failure
        // line is dropped, and that is where a pre-push hook's output would be.
        sending = sending || progress || isTransportFailure(line);
        // The line that starts sending is kept if it is a transport failure. A progress line never
        // is.
        if (sending && !progress && !isRemoteProgress(line))
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}
