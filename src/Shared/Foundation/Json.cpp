/*
 * Implements the shared JSON conventions: date and UUID text both ways, optional-key insertion,
 * indented encoding, atomic writes through QSaveFile and exact 64-bit reads. ObjectReader wraps
 * one object, and each typed getter goes through required, which gives up once an error is
 * recorded. A decoder can therefore read every field without checking and consult ok() once.
 * Optional getters are absent only for a missing or null key; a present key of the wrong type
 * still records a failure.
 */
#include "Shared/Foundation/Json.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>

#include <cmath>

namespace Json {

QString dateString(const QDateTime& date)
{
    // The format has no fraction, so milliseconds are dropped, and the literal Z holds because the
    // value is converted to UTC first.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> parseDate(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|([+-])(\\d{2}):?(\\d{2}))$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Out-of-range parts such as month 13 or hour 25 make these invalid, and the check below turns
    // that into absent.
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (match.captured(7) != QLatin1String("Z")) {
        // Group 9 holds the hours and group 10 the minutes: "+05:30" gives 5*3600 + 30*60 = 19800
        // seconds, negated for a minus sign.
        offsetSeconds = match.captured(9).toInt() * 3600 + match.captured(10).toInt() * 60;
        if (match.captured(8) == QLatin1String("-"))
            offsetSeconds = -offsetSeconds;
    }
    const QDateTime local(day, time, QTimeZone(offsetSeconds));
    if (!local.isValid())
        return std::nullopt;
    // Converting to UTC makes the same instant, written with different offsets, compare equal.
    return local.toUTC();
}

QDateTime wholeSeconds(const QDateTime& date)
{
    // Going through whole epoch seconds drops the milliseconds, the same precision dateString
    // writes.
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), QTimeZone::utc());
}

void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<qint64>& value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<QDateTime>& value)
{
    if (value)
        object.insert(key, dateString(*value));
}

QString uuidString(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString& text)
{
    const QUuid uuid = QUuid::fromString(text);
    // fromString reports failure as the null UUID, so only the null UUID's own text may
    // legitimately produce it.
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

QByteArray encode(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray encode(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

Result<void> writeAtomically(const QString& path, const QByteArray& data)
{
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so any failure
    // leaves the old file as it was.
    QSaveFile file(path);
    // Unbuffered, so a short write (a full disk) shows in write()'s count: a buffered flush at
    // commit can drop the rest unnoticed and commit a truncated file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("Could not write %1: %2").arg(path, file.errorString()))));
    if (file.write(data) != data.size()) {
        // Read before cancelWriting, so the message describes the write that failed.
        const QString problem = file.errorString();
        file.cancelWriting();
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("Could not write %1: %2").arg(path, problem))));
    }
    if (!file.commit())
        return std::unexpected(Failure(PlatformError::fileSystem(
            QStringLiteral("Could not write %1: %2").arg(path, file.errorString()))));
    return {};
}

std::optional<qint64> exactInt64(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const qint64 sentinel = std::numeric_limits<qint64>::min();
    // For example, 42.0 gives 42, while 2.5 and 1e19 give the sentinel and go on to the check
    // below.
    const qint64 integer = value.toInteger(sentinel);
    if (integer != sentinel)
        return integer;
    // toInteger refuses doubles with a fraction and integers outside 64 bits; the minimum itself
    // is the one integer that looks like a refusal.
    const double number = value.toDouble();
    // -2^63 is exactly representable as a double, so this comparison is exact.
    if (number == -9223372036854775808.0)
        return sentinel;
    return std::nullopt;
}

ObjectReader::ObjectReader(QJsonObject object, QString context)
    : m_object(std::move(object)), m_context(std::move(context))
{
}

bool ObjectReader::has(const QString& key) const
{
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it->isNull() && !it->isUndefined();
}

void ObjectReader::fail(const QString& key, const QString& problem)
{
    if (!m_error.isEmpty())
        return;
    // With the context "entry" and the key "size" this reads "entry.size: missing"; with no
    // context it is just "size: missing".
    m_error = m_context.isEmpty() ? QStringLiteral("%1: %2").arg(key, problem)
                                  : QStringLiteral("%1.%2: %3").arg(m_context, key, problem);
}

std::optional<QJsonValue> ObjectReader::required(const QString& key)
{
    // Once a failure is recorded, every required read is absent, so each getter returns its
    // default and the first message stays.
    if (!m_error.isEmpty())
        return std::nullopt;
    if (!has(key)) {
        fail(key, QStringLiteral("missing"));
        return std::nullopt;
    }
    return m_object.value(key);
}

QString ObjectReader::string(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return {};
    if (!value->isString()) {
        fail(key, QStringLiteral("not a string"));
        return {};
    }
    return value->toString();
}

std::optional<QString> ObjectReader::optionalString(const QString& key)
{
    if (!has(key))
        return std::nullopt;
    // The key is present here, so string either returns the text or records why not; the optional
    // then holds an empty string.
    return string(key);
}

qint64 ObjectReader::int64(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return 0;
    // exactInt64 refuses fractions and values beyond 64 bits, so 1.5 or 1e20 fail here.
    if (const auto integer = exactInt64(*value))
        return *integer;
    fail(key, QStringLiteral("not a 64-bit integer"));
    return 0;
}

std::optional<qint64> ObjectReader::optionalInt64(const QString& key)
{
    if (!has(key))
        return std::nullopt;
    return int64(key);
}

double ObjectReader::number(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return 0;
    // Qt stores every JSON number as a double, so any numeric value passes.
    if (!value->isDouble()) {
        fail(key, QStringLiteral("not a number"));
        return 0;
    }
    return value->toDouble();
}

std::optional<double> ObjectReader::optionalNumber(const QString& key)
{
    if (!has(key))
        return std::nullopt;
    return number(key);
}

bool ObjectReader::boolean(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return false;
    if (!value->isBool()) {
        fail(key, QStringLiteral("not a boolean"));
        return false;
    }
    return value->toBool();
}

std::optional<bool> ObjectReader::optionalBoolean(const QString& key)
{
    if (!has(key))
        return std::nullopt;
    return boolean(key);
}

QDateTime ObjectReader::date(const QString& key)
{
    const QString text = string(key);
    // The error is checked rather than the text, so an empty stored string reaches parseDate and
    // fails as a bad date instead of passing silently.
    if (!m_error.isEmpty())
        return {};
    if (auto parsed = parseDate(text))
        return *parsed;
    fail(key, QStringLiteral("not an ISO-8601 date"));
    return {};
}

std::optional<QDateTime> ObjectReader::optionalDate(const QString& key)
{
    if (!has(key))
        return std::nullopt;
    return date(key);
}

QUuid ObjectReader::uuid(const QString& key)
{
    const QString text = string(key);
    if (!m_error.isEmpty())
        return {};
    if (auto parsed = parseUuid(text))
        return *parsed;
    fail(key, QStringLiteral("not a UUID"));
    return {};
}

QJsonArray ObjectReader::array(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return {};
    if (!value->isArray()) {
        fail(key, QStringLiteral("not an array"));
        return {};
    }
    return value->toArray();
}

std::optional<QJsonArray> ObjectReader::optionalArray(const QString& key)
{
    if (!has(key))
        return std::nullopt;
    return array(key);
}

QJsonObject ObjectReader::object(const QString& key)
{
    const auto value = required(key);
    if (!value)
        return {};
    if (!value->isObject()) {
        fail(key, QStringLiteral("not an object"));
        return {};
    }
    return value->toObject();
}

std::optional<QJsonObject> ObjectReader::optionalObject(const QString& key)
{
    if (!has(key))
        return std::nullopt;
    return object(key);
}

QStringList ObjectReader::stringArray(const QString& key)
{
    QStringList result;
    // When array fails it returns an empty array, so the loop does not run and the first error
    // stays.
    for (const auto& element : array(key)) {
        if (!element.isString()) {
            // One non-string element fails the whole key, and the list returned is empty, not
            // partial.
            fail(key, QStringLiteral("not an array of strings"));
            return {};
        }
        result.append(element.toString());
    }
    return result;
}

} // namespace Json
