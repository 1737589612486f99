#pragma once

#include "Shared/Errors/Failure.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The conventions of every stored JSON document: ISO-8601 UTC dates with whole seconds and "Z",
// 64-bit integers kept exact, upper-case UUIDs, pretty-printed output with sorted keys,
// and strict reading (a missing key, a wrong type or an unknown raw value fails the document).
namespace Json {

QString dateString(const QDateTime& date);
// The date as a stored document keeps it (UTC, whole seconds), so that what was just written and
// what is read back compare equal.
QDateTime wholeSeconds(const QDateTime& date);
// Accepts ISO-8601 with whole seconds and "Z" or a numeric offset; anything else is absent.
std::optional<QDateTime> parseDate(const QString& text);

QString uuidString(const QUuid& uuid);
std::optional<QUuid> parseUuid(const QString& text);

// An absent optional writes no key.
void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<QString>& value);
void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<qint64>& value);
void insertIfPresent(QJsonObject& object, const QString& key, const std::optional<QDateTime>& value);

// Pretty-printed (keys are always sorted by QJsonObject), ending in a line break.
QByteArray encode(const QJsonObject& object);
QByteArray encode(const QJsonArray& array);

// Writes `data` to `path` atomically: the old file stays whole until the new one replaces it.
Result<void> writeAtomically(const QString& path, const QByteArray& data);

// Reads one JSON object strictly. The first failure is kept and every later read returns a
// default value, so a decoder reads all its fields and checks ok() once at the end.
class ObjectReader {
public:
    explicit ObjectReader(QJsonObject object, QString context = {});

    QString string(const QString& key);
    std::optional<QString> optionalString(const QString& key);
    qint64 int64(const QString& key);
    std::optional<qint64> optionalInt64(const QString& key);
    double number(const QString& key);
    std::optional<double> optionalNumber(const QString& key);
    bool boolean(const QString& key);
    std::optional<bool> optionalBoolean(const QString& key);
    QDateTime date(const QString& key);
    std::optional<QDateTime> optionalDate(const QString& key);
    QUuid uuid(const QString& key);
    QJsonArray array(const QString& key);
    std::optional<QJsonArray> optionalArray(const QString& key);
    QJsonObject object(const QString& key);
    std::optional<QJsonObject> optionalObject(const QString& key);
    QStringList stringArray(const QString& key);

    // A stored enumeration: `fromRaw` maps the raw text to a value, absent when unknown.
    template <class E> E enumeration(const QString& key, const std::function<std::optional<E>(const QString&)>& fromRaw)
    {
        const QString raw = string(key);
        if (!m_error.isEmpty())
            return E{};
        if (auto value = fromRaw(raw))
            return *value;
        fail(key, QStringLiteral("unknown value \"%1\"").arg(raw));
        return E{};
    }
    template <class E> std::optional<E> optionalEnumeration(const QString& key, const std::function<std::optional<E>(const QString&)>& fromRaw)
    {
        if (!has(key))
            return std::nullopt;
        return enumeration<E>(key, fromRaw);
    }

    // Present and not null. An explicit null reads as absent, as a missing key does.
    bool has(const QString& key) const;
    void fail(const QString& key, const QString& problem);
    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    const QJsonObject& raw() const { return m_object; }

private:
    std::optional<QJsonValue> required(const QString& key);

    QJsonObject m_object;
    QString m_context;
    QString m_error;
};

// A JSON integer read exactly: absent for fractions, non-numbers and values outside 64 bits.
std::optional<qint64> exactInt64(const QJsonValue& value);

} // namespace Json
