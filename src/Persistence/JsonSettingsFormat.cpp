#include "Persistence/JsonSettingsFormat.h"

#include "Shared/Foundation/Json.h"

#include <QIODevice>
#include <QJsonDocument>

namespace {

const QString dataKey = QStringLiteral("data");

QVariant fromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        if (const auto integer = Json::exactInt64(value))
            return QVariant::fromValue<qint64>(*integer);
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() == 1 && object.value(dataKey).isString()) {
            auto bytes = QByteArray::fromBase64Encoding(object.value(dataKey).toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
            if (bytes)
                return *bytes;
        }
        break;
    }
    default:
        break;
    }
    // Anything else is kept as it was, so writing the file again does not lose it.
    return value.toVariant();
}

QJsonValue toJson(const QVariant& value)
{
    if (JsonSettingsFormat::holdsInteger(value))
        return QJsonValue(value.toLongLong());
    if (JsonSettingsFormat::holdsFloatingPoint(value))
        return value.toDouble();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QJsonObject{{dataKey, QString::fromLatin1(value.toByteArray().toBase64())}};
    default:
        return QJsonValue::fromVariant(value);
    }
}

} // namespace

namespace JsonSettingsFormat {

bool holdsInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool holdsFloatingPoint(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

QSettings::Format format()
{
    static const QSettings::Format registered = QSettings::registerFormat(QStringLiteral("json"), read, write);
    return registered;
}

bool read(QIODevice& device, QSettings::SettingsMap& map)
{
    if (device.size() > largestFile)
        return false;
    const QByteArray bytes = device.read(largestFile + 1);
    if (bytes.size() > largestFile)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), fromJson(it.value()));
    return true;
}

bool write(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), toJson(it.value()));
    const QByteArray bytes = Json::encode(object);
    return device.write(bytes) == bytes.size();
}

} // namespace JsonSettingsFormat
