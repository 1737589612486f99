#pragma once

#include <QSettings>

// A settings file format that keeps the types of its values: the file is one JSON object whose
// members are the keys. Booleans, numbers and strings are JSON's own; binary data is an object
// holding only "data", its bytes in base64. Qt's INI format would turn every value into text, and
// then a stored "true" could not be told from the string "true".
namespace JsonSettingsFormat {

// A settings file holds a few dozen short values; a larger file is unreadable and is not read.
constexpr qint64 largestFile = 1024 * 1024;

// Registered with QSettings on first use; files of this format end in ".json".
QSettings::Format format();

// The two functions QSettings calls to read and write a file of this format.
bool read(QIODevice& device, QSettings::SettingsMap& map);
bool write(QIODevice& device, const QSettings::SettingsMap& map);

// The kinds of number a settings value may hold (a file of this format gives qint64 or double).
bool holdsInteger(const QVariant& value);
bool holdsFloatingPoint(const QVariant& value);

} // namespace JsonSettingsFormat
