#pragma once

#include "Models/StorageThresholds.h"

#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

// The free-space thresholds in force, as QML reads them and as every view names them. A level of
// zero turns its alert off once the levels are known: a fixed amount, or levels taken from a
// reading (before the first reading, smart and percentage levels are zero for want of a capacity).
class StorageThresholdsValue {
    Q_GADGET
    QML_VALUE_TYPE(storageThresholds)
    Q_PROPERTY(qint64 warningBytes READ warningBytes CONSTANT)
    Q_PROPERTY(qint64 criticalBytes READ criticalBytes CONSTANT)
    Q_PROPERTY(QString warningText READ warningText CONSTANT)
    Q_PROPERTY(QString criticalText READ criticalText CONSTANT)
    Q_PROPERTY(bool warningOff READ warningOff CONSTANT)
    Q_PROPERTY(bool criticalOff READ criticalOff CONSTANT)
    Q_PROPERTY(QString warningLine READ warningLine CONSTANT)
    Q_PROPERTY(QString criticalLine READ criticalLine CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)

public:
    StorageThresholdsValue() = default;
    StorageThresholdsValue(StorageThresholds thresholds, bool zeroTurnsOff)
        : m_thresholds(thresholds), m_zeroTurnsOff(zeroTurnsOff)
    {
    }

    qint64 warningBytes() const { return m_thresholds.warningBytes; }
    qint64 criticalBytes() const { return m_thresholds.criticalBytes; }
    QString warningText() const;
    QString criticalText() const;
    bool warningOff() const { return m_zeroTurnsOff && m_thresholds.warningBytes < 1; }
    bool criticalOff() const { return m_zeroTurnsOff && m_thresholds.criticalBytes < 1; }
    // "Warn below <bytes>", or "Warning alert off".
    QString warningLine() const;
    // "Critical below <bytes>", or "Critical alert off".
    QString criticalLine() const;
    // Both in one line: "Warn below <bytes>, critical below <bytes>", "Warn below <bytes>, critical
    // alert off", or "Warning and critical alerts off".
    QString summary() const;

    bool operator==(const StorageThresholdsValue& other) const
    {
        return warningBytes() == other.warningBytes() && criticalBytes() == other.criticalBytes()
            && m_zeroTurnsOff == other.m_zeroTurnsOff;
    }

private:
    StorageThresholds m_thresholds;
    bool m_zeroTurnsOff = false;
};
