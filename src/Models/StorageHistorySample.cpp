/*
 * Builds free-space history samples from volume snapshots and moves them to and from JSON objects
 * keyed by date, available and total bytes; decoding returns the reader's error rather than a
 * partial sample.
 */
#include "Models/StorageHistorySample.h"

#include "Shared/Foundation/Json.h"

StorageHistorySample StorageHistorySample::from(const StorageSnapshot& snapshot)
{
    // Positional braces follow the member order date, availableBytes, totalBytes; reordering the
    // two byte counts in the struct would silently swap them.
    return {snapshot.measuredAt, snapshot.availableCapacity, snapshot.totalCapacity};
}

QJsonObject toJson(const StorageHistorySample& sample)
{
    return QJsonObject{
        {QStringLiteral("date"), Json::dateString(sample.date)},
        {QStringLiteral("availableBytes"), QJsonValue(sample.availableBytes)},
        {QStringLiteral("totalBytes"), QJsonValue(sample.totalBytes)},
    };
}

std::expected<StorageHistorySample, QString> storageHistorySampleFromJson(const QJsonObject& object)
{
    Json::ObjectReader reader(object);
    StorageHistorySample sample{
        .date = reader.date(QStringLiteral("date")),
        .availableBytes = reader.int64(QStringLiteral("availableBytes")),
        .totalBytes = reader.int64(QStringLiteral("totalBytes")),
    };
    if (!reader.ok())
        return std::unexpected(reader.error());
    return sample;
}
