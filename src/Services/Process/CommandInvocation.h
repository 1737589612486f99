#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

using Seconds = std::chrono::duration<double>;
using EnvironmentMap = QMap<QString, QString>;

// Told, on the thread that runs a command and while it runs, what it has written to its standard
// error so far: each time it writes more (`quiet` false), and once it has then written nothing for
// `after` (`quiet` true). For a command that may wait long with nothing to show (a push waiting on
// the server), so that its caller can say what it waits on. Must return at once.
struct QuietWatch {
    std::chrono::duration<double> after{15};
    std::function<void(const QByteArray& errorSoFar, bool quiet)> told;
};

// One external command: an absolute executable, its arguments (no shell, no quoting), its
// complete environment and its time-out.
struct CommandInvocation {
    QString executablePath;
    QStringList arguments;
    std::optional<QString> currentDirectory;
    EnvironmentMap environment;
    Seconds timeout{20};
    // Written to the child's standard input; when absent the child reads the null device.
    std::optional<QByteArray> standardInput;
    // Absent for most commands: their output is read once they have ended.
    std::optional<QuietWatch> quietWatch;

    // The executable's name and at most its first three arguments: names the command in logs and
    // errors. Credentials in URL arguments are masked.
    QString displayName() const;
};
