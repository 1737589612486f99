#pragma once

#include <QByteArray>
#include <QString>

// The outcome of a command that ran. A non-zero exit is an ordinary result.
struct CommandResult {
    // The exit status; for a child ended by a signal, that signal's number.
    qint32 exitCode = 0;
    // Everything written to standard output, unaltered.
    QByteArray standardOutput;
    // Standard error decoded as UTF-8 (invalid sequences become U+FFFD) and trimmed.
    QString standardError;

    QString outputString() const { return QString::fromUtf8(standardOutput); }
    QString trimmedOutput() const { return outputString().trimmed(); }
    bool succeeded() const { return exitCode == 0; }

    bool operator==(const CommandResult&) const = default;
};
