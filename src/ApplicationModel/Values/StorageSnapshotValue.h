/*
 * Wraps one StorageSnapshot capacity reading as a QML value type. The raw byte counts pass through
 * unchanged. availableText and totalText format them with ByteFormatting::string, the plain form
 * rather than the estimated one. snapshot() hands the whole reading back to C++ code.
 */
#pragma once

#include "Models/StorageSnapshot.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <QtQml/qqmlregistration.h>

// One capacity reading, as QML reads it (`model.storage.availableText`).
class StorageSnapshotValue {
    Q_GADGET
    QML_VALUE_TYPE(storageSnapshot)
    Q_PROPERTY(QString volumePath READ volumePath CONSTANT)
    Q_PROPERTY(QString volumeName READ volumeName CONSTANT)
    Q_PROPERTY(qint64 totalCapacity READ totalCapacity CONSTANT)
    Q_PROPERTY(qint64 availableCapacity READ availableCapacity CONSTANT)
    Q_PROPERTY(QDateTime measuredAt READ measuredAt CONSTANT)
    Q_PROPERTY(double availableFraction READ availableFraction CONSTANT)
    Q_PROPERTY(QString availableText READ availableText CONSTANT)
    Q_PROPERTY(QString totalText READ totalText CONSTANT)

public:
    StorageSnapshotValue() = default;
    explicit StorageSnapshotValue(StorageSnapshot snapshot) : m_snapshot(std::move(snapshot)) {}

    QString volumePath() const { return m_snapshot.volumePath; }
    QString volumeName() const { return m_snapshot.volumeName; }
    qint64 totalCapacity() const { return m_snapshot.totalCapacity; }
    qint64 availableCapacity() const { return m_snapshot.availableCapacity; }
    QDateTime measuredAt() const { return m_snapshot.measuredAt; }
    // Computed by the snapshot on each read; none of its inputs are kept here.
    double availableFraction() const { return m_snapshot.availableFraction(); }
    QString availableText() const { return ByteFormatting::string(m_snapshot.availableCapacity); }
    QString totalText() const { return ByteFormatting::string(m_snapshot.totalCapacity); }

    // Lets C++ callers reach the reading without going through the QML getters.
    const StorageSnapshot& snapshot() const { return m_snapshot; }
    bool operator==(const StorageSnapshotValue&) const = default;

private:
    StorageSnapshot m_snapshot;
};
