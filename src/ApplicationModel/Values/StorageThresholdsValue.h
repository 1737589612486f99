#pragma once

#include "Models/StorageThresholds.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <QtQml/qqmlregistration.h>

// The free-space thresholds in force, as QML reads them.
class StorageThresholdsValue {
    Q_GADGET
    QML_VALUE_TYPE(storageThresholds)
    Q_PROPERTY(qint64 warningBytes READ warningBytes CONSTANT)
    Q_PROPERTY(qint64 criticalBytes READ criticalBytes CONSTANT)
    Q_PROPERTY(QString warningText READ warningText CONSTANT)
    Q_PROPERTY(QString criticalText READ criticalText CONSTANT)

public:
    StorageThresholdsValue() = default;
    explicit StorageThresholdsValue(StorageThresholds thresholds) : m_thresholds(thresholds) {}

    qint64 warningBytes() const { return m_thresholds.warningBytes; }
    qint64 criticalBytes() const { return m_thresholds.criticalBytes; }
    QString warningText() const { return ByteFormatting::string(m_thresholds.warningBytes); }
    QString criticalText() const { return ByteFormatting::string(m_thresholds.criticalBytes); }

    bool operator==(const StorageThresholdsValue& other) const
    {
        return warningBytes() == other.warningBytes() && criticalBytes() == other.criticalBytes();
    }

private:
    StorageThresholds m_thresholds;
};
