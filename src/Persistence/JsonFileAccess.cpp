/*
 * Reads and writes JSON documents on disk. Reading treats a missing file as no document, refuses
 * files over the caller's size bound before parsing, and returns the top-level array or object.
 * Writing creates the folder first and then writes the file through an atomic write. setAside
 * renames an unreadable file with a UTC timestamp suffix, so it is kept but no longer found at its
 * path.
 */
#include "Persistence/JsonFileAccess.h"

#include "Shared/Foundation/ApplicationSupport.h"
#include "Shared/Foundation/Json.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace JsonFileAccess {

QString tooLarge(qint64 size, qint64 largestFile)
{
    return QStringLiteral("the file holds %1 bytes, more than the %2 a file of its kind may hold, and was not read")
        .arg(size)
        .arg(largestFile);
}

std::expected<std::optional<QJsonValue>, QString> read(const QString& path, qint64 largestFile)
{
    const QFileInfo info(path);
    // A dangling symlink reports as not existing but is not treated as absent, so opening it fails
    // with an error instead.
    if (!info.exists() && !info.isSymLink())
        return std::optional<QJsonValue>{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(file.errorString());
    if (file.size() > largestFile)
        return std::unexpected(tooLarge(file.size(), largestFile));
    // A file still growing, or one that tells no size, is cut off one byte past the bound.
    const QByteArray bytes = file.read(largestFile + 1);
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(file.errorString());
    // With a bound of 10, a file that reports 0 bytes but yields 11 is rejected here.
    if (bytes.size() > largestFile)
        return std::unexpected(tooLarge(bytes.size(), largestFile));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("not valid JSON (%1 at offset %2)").arg(parseError.errorString()).arg(parseError.offset));
    // fromJson accepts only an array or object at the top level, so anything else has already
    // failed above.
    if (document.isArray())
        return std::optional<QJsonValue>(document.array());
    return std::optional<QJsonValue>(document.object());
}

namespace {

QByteArray serialized(const QJsonValue& document)
{
    return document.isArray() ? Json::encode(document.toArray()) : Json::encode(document.toObject());
}

} // namespace

QJsonValue reparsed(const QJsonValue& document)
{
    // Goes through the same serializer as write, so the result matches what would be read back
    // from disk.
    const QJsonDocument parsed = QJsonDocument::fromJson(serialized(document));
    return parsed.isArray() ? QJsonValue(parsed.array()) : QJsonValue(parsed.object());
}

Result<void> write(const QString& path, const QJsonValue& document)
{
    if (auto folder = ApplicationSupport::ensureDirectory(QFileInfo(path).absolutePath()); !folder)
        return std::unexpected(folder.error());
    return Json::writeAtomically(path, serialized(document));
}

Result<std::optional<QString>> setAside(const QString& path, const QDateTime& now)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::optional<QString>{};
    // Two set-asides of one path within the same second get the same name, and the second rename
    // fails.
    const QString target = path + QStringLiteral(".unreadable-") + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QFile file(path);
    if (!file.rename(target))
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("Could not set aside the unreadable file %1 as %2: %3").arg(path, target, file.errorString()))));
    return std::optional<QString>(target);
}

} // namespace JsonFileAccess
