/*
 * Builds dashboard strings from byte deltas through ByteFormatting, and limits fractions for the
 * widgets.
 */
#include "Features/Overview/DashboardText.h"

#include "Shared/Formatting/ByteFormatting.h"

#include <cmath>
#include <limits>

QString DashboardText::trend(qint64 delta)
{
    return ByteFormatting::signedString(delta) + QStringLiteral(" today");
}

QString DashboardText::trendAccessibility(qint64 delta)
{
    if (delta > 0)
        return QStringLiteral("Up ") + ByteFormatting::string(delta) + QStringLiteral(" today");
    // The magnitude of the most negative count does not fit; one byte less reads the same.
    const qint64 magnitude = delta == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -delta;
    return QStringLiteral("Down ") + ByteFormatting::string(magnitude) + QStringLiteral(" today");
}

QString DashboardText::metricAccessibility(const QString& title, const QString& value, const QString& caption)
{
    return title + QStringLiteral(": ") + value + QStringLiteral(", ") + caption;
}

double DashboardText::clamped(double fraction)
{
    // std::clamp returns NaN for a NaN input because every comparison is false, so NaN is handled
    // first.
    if (std::isnan(fraction))
        return 0;
    return std::clamp(fraction, 0.0, 1.0);
}
