/*
 * Encodes a size sample as a JSON object of date text and byte count, and decodes it back.
 */
#include "Models/SizeSample.h"

#include "Shared/Foundation/Json.h"

QJsonObject toJson(const SizeSample& sample)
{
    return QJsonObject{
        {QStringLiteral("date"), Json::dateString(sample.date)},
        {QStringLiteral("bytes"), QJsonValue(sample.bytes)},
    };
}

std::expected<SizeSample, QString> sizeSampleFromJson(const QJsonObject& object)
{
    Json::ObjectReader reader(object);
    SizeSample sample{
        .date = reader.date(QStringLiteral("date")),
        .bytes = reader.int64(QStringLiteral("bytes")),
    };
    // Both fields are read unchecked first; any reader failure discards the partly filled sample.
    if (!reader.ok())
        return std::unexpected(reader.error());
    return sample;
}
