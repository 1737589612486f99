/*
 * Implements launch at login as a desktop entry file in the autostart folder. setEnabled(true)
 * quotes and escapes the program path into the entry's Exec line and writes the file atomically;
 * setEnabled(false) deletes it. isEnabled reads the file back and parses only the [Desktop Entry]
 * group's keys. The entry path is recomputed from the environment on each call, so a changed
 * XDG_CONFIG_HOME applies next time.
 */
#include "Services/Permissions/LaunchAtLoginService.h"

#include "Shared/Foundation/Json.h"
#include "Shared/Logging/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
PlatformError loginItemError(QString message)
{
    return {PlatformError::Domain::LoginItem, 0, std::move(message)};
}

// An argument with any of these characters must be quoted to reach the program unchanged.
bool needsQuoting(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument must be quoted too, or it would disappear from the command line.
    if (argument.isEmpty())
        return true;
    for (const QChar character : argument)
        if (reserved.contains(character))
            return true;
    return false;
}

QString quotedArgument(const QString& argument)
{
    QString text;
    if (needsQuoting(argument)) {
        text += u'"';
        for (const QChar character : argument) {
            // Inside double quotes only these four characters take a backslash: /opt/my app
            // becomes "/opt/my app", and a$b becomes "a\$b".
            if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
                text += u'\\';
            text += character;
        }
        text += u'"';
    } else {
        text = argument;
    }
    // A lone "%" would start a field code.
    return text.replace(u'%', QStringLiteral("%%"));
}

// The escapes of every string value, applied after the quoting.
QString escapedValue(const QString& value)
{
    QString text;
    for (const QChar character : value) {
        // This runs on the joined text after quoting, so each backslash the quoting added doubles:
        // a$b, quoted as "a\$b", is stored as "a\\$b".
        if (character == u'\\')
            text += QStringLiteral("\\\\");
        else if (character == u'\n')
            text += QStringLiteral("\\n");
        else if (character == u'\t')
            text += QStringLiteral("\\t");
        else if (character == u'\r')
            text += QStringLiteral("\\r");
        else
            text += character;
    }
    return text;
}

// The keys of the [Desktop Entry] group, unescaped only as far as booleans need.
QMap<QString, QString> desktopEntryKeys(const QByteArray& contents)
{
    QMap<QString, QString> keys;
    bool inEntry = false;
    // Section headers switch inEntry, so keys of any other group are ignored. A repeated key keeps
    // its last value, because QMap::insert replaces the earlier one.
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // equals > 0 skips a line that starts with "=" and so has no key.
        if (inEntry && equals > 0)
            keys.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return keys;
}
} // namespace

LaunchAtLoginService::LaunchAtLoginService(QString executablePath, QString entryName)
    : m_executablePath(std::move(executablePath)), m_entryName(std::move(entryName))
{
}

QString LaunchAtLoginService::autostartFolder()
{
    // A relative or empty XDG_CONFIG_HOME is to be ignored.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base = QDir::isAbsolutePath(configHome) ? configHome : QDir::homePath() + QStringLiteral("/.config");
    // cleanPath folds a trailing slash, so XDG_CONFIG_HOME=/cfg/ gives /cfg/autostart.
    return QDir::cleanPath(base + QStringLiteral("/autostart"));
}

QString LaunchAtLoginService::entryPath() const
{
    return autostartFolder() + u'/' + m_entryName;
}

QString LaunchAtLoginService::executable() const
{
    return m_executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_executablePath;
}

QString LaunchAtLoginService::execValue(const QStringList& commandLine)
{
    QStringList arguments;
    for (const auto& argument : commandLine)
        arguments.append(quotedArgument(argument));
    return escapedValue(arguments.join(u' '));
}

bool LaunchAtLoginService::isEnabled() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const auto keys = desktopEntryKeys(file.readAll());
    // A missing or unreadable file reads as disabled. An absent key gives an empty string, which
    // counts as enabled, so only the exact lowercase values true and false disable the entry.
    return keys.value(QStringLiteral("Hidden")) != QLatin1String("true")
        && keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

Result<void> LaunchAtLoginService::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (enabled) {
        const QString program = executable();
        // Desktops read the part before the first "=" of the program's name as something else.
        if (program.isEmpty() || program.contains(u'='))
            return std::unexpected(Failure(loginItemError(
                QStringLiteral("An autostart entry cannot start %1.").arg(program.isEmpty() ? QStringLiteral("this program") : program))));
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(autostartFolder()))
            return std::unexpected(Failure(loginItemError(QStringLiteral("Could not create %1.").arg(autostartFolder()))));
        // The entry starts the program alone, with no arguments.
        const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tallowmere\nExec=%1\nTerminal=false\n")
                                  .arg(execValue({program}));
        // A failed write becomes a login-item error carrying the write's own description.
        if (auto written = Json::writeAtomically(path, entry.toUtf8()); !written)
            return std::unexpected(Failure(loginItemError(written.error().description())));
    } else {
        QFile file(path);
        // A dangling link reports exists() as false, so isSymLink is checked too. A missing entry
        // is not an error, so disabling twice succeeds.
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
            if (!file.remove())
                return std::unexpected(Failure(loginItemError(QStringLiteral("Could not remove %1: %2").arg(path, file.errorString()))));
        }
    }
    // Reached only on success, in both directions.
    qCInfo(Log::app).noquote() << "Launch at login set to" << (enabled ? "true" : "false");
    return {};
}
