#pragma once

#include "Models/StorageSnapshot.h"

#include <QDateTime>
#include <QJsonObject>

#include <expected>

// One free-space sample of the home volume; identified by its date.
struct StorageHistorySample {
    QDateTime date;
    qint64 availableBytes = 0;
    qint64 totalBytes = 0;

    static StorageHistorySample from(const StorageSnapshot& snapshot);

    bool operator==(const StorageHistorySample&) const = default;
};

QJsonObject toJson(const StorageHistorySample& sample);
std::expected<StorageHistorySample, QString> storageHistorySampleFromJson(const QJsonObject& object);
