#pragma once

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

// Runs the commands a cleanup summary advises the way a user pasting them into a shell would.
namespace AdvisedCommandShell {

// The text after the last ", run: " to the end: the command the summary advises, if any.
inline std::optional<QString> advised(const QString& summary)
{
    const qsizetype at = summary.lastIndexOf(QStringLiteral(", run: "));
    if (at < 0)
        return std::nullopt;
    return summary.mid(at + 7);
}

// Each command of a summary that offers one per choice ("...: for a (...), run: <command>; for b
// (...), run: <command>"), in order.
inline QStringList advisedEach(const QString& summary)
{
    const QStringList pieces = summary.split(QStringLiteral(", run: "));
    QStringList commands;
    for (qsizetype index = 1; index < pieces.size(); ++index) {
        const qsizetype next = index + 1 < pieces.size() ? pieces[index].lastIndexOf(QStringLiteral("; for ")) : -1;
        commands.append(next < 0 ? pieces[index] : pieces[index].left(next));
    }
    return commands;
}

// Runs `command` with /bin/sh in a folder of its own inside `sandbox`. Fails when the command
// fails, or when a file named PWNED appears anywhere in the sandbox: a name holding shell syntax
// must reach the program as it is.
inline ::testing::AssertionResult run(const QString& sandbox, const QString& command)
{
    const QString folder = sandbox + QStringLiteral("/shell");
    QDir().mkpath(folder);
    QProcess shell;
    shell.setWorkingDirectory(folder);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForFinished(60'000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return ::testing::AssertionFailure() << command.toStdString() << " failed: " << shell.readAllStandardError().toStdString();
    QDirIterator injected(sandbox, {QStringLiteral("PWNED*")}, QDir::AllEntries | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
    if (injected.hasNext())
        return ::testing::AssertionFailure() << command.toStdString() << " ran a command of its own: " << injected.next().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace AdvisedCommandShell
