#pragma once

#include "Shared/Errors/Failure.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <optional>

// The file operations behind every JSON document store.
namespace JsonFileAccess {

// The parsed top-level value (object or array); absent when no file exists at `path`.
// Fails, with a text naming the problem, when the file cannot be read, is larger than
// `largestFile` bytes (then it is not read at all) or is not JSON.
std::expected<std::optional<QJsonValue>, QString> read(const QString& path, qint64 largestFile);

// The failure text for a file larger than `largestFile` bytes.
QString tooLarge(qint64 size, qint64 largestFile);

// `document` as a later read of its written form gives it back.
QJsonValue reparsed(const QJsonValue& document);

// Makes the folder, then replaces the file whole and atomically with the pretty-printed document.
Result<void> write(const QString& path, const QJsonValue& document);

// Moves an unreadable file out of the way so a later write cannot destroy it:
// "<name>.unreadable-<UTC time stamp>" beside it. Returns where it went, or absent when no file
// was there. An existing file of that name is never replaced.
Result<std::optional<QString>> setAside(const QString& path, const QDateTime& now);

} // namespace JsonFileAccess
