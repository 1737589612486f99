// Cleanup: single-quotes an argument unless it is plain, and writes `git -C` commands.
#include "Services/Cleanup/AdvisedCommand.h"

#include <QRegularExpression>

QString AdvisedCommand::quoted(const QString& argument)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./@%+=:,-]+$"));
    if (plain.match(argument).hasMatch())
        return argument;
    // Inside single quotes nothing is special; a quote itself ends them, is escaped, and they
    // open again.
    QString text = argument;
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

QString AdvisedCommand::git(const QString& worktreePath, const QStringList& arguments)
{
    QStringList words{QStringLiteral("git"), QStringLiteral("-C"), quoted(worktreePath)};
    for (const QString& argument : arguments)
        words << quoted(argument);
    return words.join(QLatin1Char(' '));
}
