/*
 * Computes a volume reading's free share and converts readings to and from JSON objects; each
 * field has its own key, and decoding reads all five before checking the reader once.
 */
#include "Models/StorageSnapshot.h"

#include "Shared/Foundation/Json.h"

double StorageSnapshot::availableFraction() const
{
    // Negative capacities are caught too, not only 0, so the result is never infinity or NaN.
    if (totalCapacity < 1)
        return 0;
    // Both sides are converted before dividing so the share is fractional: 50 free of 200 bytes
    // gives 0.25, not integer 0.
    return static_cast<double>(availableCapacity) / static_cast<double>(totalCapacity);
}

QJsonObject toJson(const StorageSnapshot& snapshot)
{
    return QJsonObject{
        {QStringLiteral("volumePath"), snapshot.volumePath},
        {QStringLiteral("volumeName"), snapshot.volumeName},
        {QStringLiteral("totalCapacity"), QJsonValue(snapshot.totalCapacity)},
        {QStringLiteral("availableCapacity"), QJsonValue(snapshot.availableCapacity)},
        {QStringLiteral("measuredAt"), Json::dateString(snapshot.measuredAt)},
    };
}

std::expected<StorageSnapshot, QString> storageSnapshotFromJson(const QJsonObject& object)
{
    Json::ObjectReader reader(object);
    StorageSnapshot snapshot{
        .volumePath = reader.string(QStringLiteral("volumePath")),
        .volumeName = reader.string(QStringLiteral("volumeName")),
        .totalCapacity = reader.int64(QStringLiteral("totalCapacity")),
        .availableCapacity = reader.int64(QStringLiteral("availableCapacity")),
        .measuredAt = reader.date(QStringLiteral("measuredAt")),
    };
    if (!reader.ok())
        return std::unexpected(reader.error());
    return snapshot;
}
