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

// A character of a URL's scheme, as git reads one: a letter first, then letters, digits, "+", "-" and ".".
bool isSchemeCharacter(QChar c, bool first)
{
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (first)
        return letter;
    return letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

} // namespace

bool RemoteConnection::goesOverSsh(const QString& url)
{
    qsizetype end = 0;
    while (end < url.size() && isSchemeCharacter(url[end], end == 0))
        ++end;
    if (end > 0 && url.mid(end).startsWith(QStringLiteral("::")))
        return false;
    if (end > 0 && url.mid(end).startsWith(QStringLiteral("://"))) {
        const QString scheme = url.left(end);
        return scheme == QStringLiteral("ssh") || scheme == QStringLiteral("git+ssh") || scheme == QStringLiteral("ssh+git");
    }
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    const qsizetype slash = url.indexOf(QLatin1Char('/'));
    return colon >= 0 && (slash < 0 || colon < slash);
}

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
