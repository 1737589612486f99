#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

using Seconds = std::chrono::duration<double>;
using EnvironmentMap = QMap<QString, QString>;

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

    // The executable's name and at most its first three arguments: names the command in logs and
    // errors. Credentials in URL arguments are masked.
    QString displayName() const;
};
