// The names of the free-space levels in force, one wording for every view.
#include "ApplicationModel/Values/StorageThresholdsValue.h"

#include "Shared/Formatting/ByteFormatting.h"

#include <algorithm>

namespace {

// Builds the " below <size>" tail that the warning, critical and summary lines share.
QString below(qint64 bytes)
{
    // Clamps negative levels to zero, so a level of -5 still prints as zero bytes and never as a
    // negative size.
    return QStringLiteral(" below ") + ByteFormatting::string(std::max<qint64>(bytes, 0));
}

} // namespace

// No clamp here, unlike below(), so a negative level is formatted as it stands.
QString StorageThresholdsValue::warningText() const { return ByteFormatting::string(m_thresholds.warningBytes); }
QString StorageThresholdsValue::criticalText() const { return ByteFormatting::string(m_thresholds.criticalBytes); }

QString StorageThresholdsValue::warningLine() const
{
    return warningOff() ? QStringLiteral("Warning alert off") : QStringLiteral("Warn") + below(m_thresholds.warningBytes);
}

QString StorageThresholdsValue::criticalLine() const
{
    return criticalOff() ? QStringLiteral("Critical alert off")
                         : QStringLiteral("Critical") + below(m_thresholds.criticalBytes);
}

QString StorageThresholdsValue::summary() const
{
    // When the warning level is off, both alerts count as off, whatever the critical level holds.
    if (warningOff())
        return QStringLiteral("Warning and critical alerts off");
    // The critical part is lower-cased to follow the comma, for example "Warn below <a>, critical
    // below <b>".
    return warningLine() + QStringLiteral(", ")
        + (criticalOff() ? QStringLiteral("critical alert off") : QStringLiteral("critical") + below(m_thresholds.criticalBytes));
}
