#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <expected>

// One size reading of a watched folder, kept for growth analysis.
struct SizeSample {
    // When the scan that measured it finished.
    QDateTime date;
    qint64 bytes = 0;

    bool operator==(const SizeSample&) const = default;
};

QJsonObject toJson(const SizeSample& sample);
// Both keys are required.
std::expected<SizeSample, QString> sizeSampleFromJson(const QJsonObject& object);
