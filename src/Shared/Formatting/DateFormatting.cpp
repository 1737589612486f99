#include "Shared/Formatting/DateFormatting.h"

#include <QLocale>

#include <array>
#include <cmath>

QString DateFormatting::absolute(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return QStringLiteral("Never");
    // The locale's own short date and time, in its own order ("5/1/26 2:00 PM", "01.05.26, 14:00").
    return QLocale().toString(date->toLocalTime(), QLocale::ShortFormat);
}

QString DateFormatting::relative(const std::optional<QDateTime>& date, const QDateTime& now)
{
    if (!date || !date->isValid())
        return QStringLiteral("Never");
    const double seconds = static_cast<double>(now.msecsTo(*date)) / 1000.0;
    const double magnitude = std::abs(seconds);

    struct Unit { double seconds; const char* singular; const char* plural; };
    static constexpr std::array<Unit, 7> units{{
        {365.0 * 86400, "yr.", "yr."},
        {30.0 * 86400, "mo.", "mo."},
        {7.0 * 86400, "wk.", "wk."},
        {86400, "day", "days"},
        {3600, "hr.", "hr."},
        {60, "min.", "min."},
        {1, "sec.", "sec."},
    }};
    const Unit* unit = &units.back();
    for (const auto& candidate : units) {
        if (magnitude >= candidate.seconds) {
            unit = &candidate;
            break;
        }
    }
    const auto count = static_cast<qint64>(std::floor(magnitude / unit->seconds));
    const QString amount = QLocale().toString(count) + QLatin1Char(' ')
        + QLatin1String(count == 1 ? unit->singular : unit->plural);
    return seconds < 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}
