// Git: adds a connection limit to the ssh command git uses.
#include "Services/Git/RemoteConnection.h"

#include <QFileInfo>

#include <cmath>

namespace {

// A text as one word of a POSIX shell command.
QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The first word of a shell command, its quotes taken off: what git looks at to tell which ssh it is.
QString firstWord(const QString& command)
{
    QString word;
    QChar quote;
    for (const QChar c : command.trimmed()) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word.append(c);
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c.isSpace()) {
            break;
        } else {
            word.append(c);
        }
    }
    return word;
}

bool isOpenSsh(const QString& command)
{
    const QString name = QFileInfo(firstWord(command)).fileName();
    return name == QStringLiteral("ssh") || name == QStringLiteral("ssh.exe");
}

} // namespace

std::optional<QString> RemoteConnection::limitedSshCommand(const EnvironmentMap& environment,
                                                           const std::optional<QString>& configured, Seconds limit)
{
    QString command;
    if (const QString set = environment.value(QStringLiteral("GIT_SSH_COMMAND")); !set.isEmpty())
        command = set;
    else if (configured && !configured->trimmed().isEmpty())
        command = *configured;
    else if (const QString program = environment.value(QStringLiteral("GIT_SSH")); !program.isEmpty())
        command = shellQuoted(program);
    else
        command = QStringLiteral("ssh");
    if (!isOpenSsh(command))
        return std::nullopt;
    const long seconds = std::max(1L, std::lround(std::ceil(limit.count())));
    return command + QStringLiteral(" -o ConnectTimeout=") + QString::number(seconds);
}

void RemoteConnection::limit(EnvironmentMap& environment, const std::optional<QString>& configuredSshCommand,
                             Seconds limit)
{
    if (const auto ssh = limitedSshCommand(environment, configuredSshCommand, limit))
        environment.insert(QStringLiteral("GIT_SSH_COMMAND"), *ssh);
}
