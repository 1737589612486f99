#pragma once

#include <QByteArray>
#include <QFile>

#include <optional>

// The resident set size of this process in kilobytes, from /proc/self/status; absent when it
// cannot be read.
inline std::optional<qint64> residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmRSS:"))
            continue;
        bool ok = false;
        const qint64 kilobytes = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? std::optional(kilobytes) : std::nullopt;
    }
    return std::nullopt;
}
