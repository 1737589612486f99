#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <sys/stat.h>

namespace FileModificationDate {

// The modification date a status call read, to the millisecond, in UTC.
inline QDateTime of(const struct stat& status)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000,
                                          QTimeZone::utc());
}

} // namespace FileModificationDate
