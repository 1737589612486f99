#pragma once

#include "Shared/Errors/Failure.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <expected>

// One reading of a volume's capacity.
struct StorageSnapshot {
    // Root folder of the volume that was read.
    QString volumePath;
    QString volumeName;
    qint64 totalCapacity = 0;
    // Free space the system reports as usable by the user.
    qint64 availableCapacity = 0;
    QDateTime measuredAt;

    // The free share of the volume; 0 when the volume reports no capacity.
    double availableFraction() const;

    bool operator==(const StorageSnapshot&) const = default;
};

QJsonObject toJson(const StorageSnapshot& snapshot);
// Every key is required; the error names the first problem.
std::expected<StorageSnapshot, QString> storageSnapshotFromJson(const QJsonObject& object);
