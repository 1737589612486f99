#include "Shared/Formatting/ByteFormatting.h"

#include "Shared/Foundation/NumericConversion.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace {

// A number in the current locale with at most `maxFractionDigits`, trailing zeros dropped.
QString localizedNumber(double value, int maxFractionDigits)
{
    const QLocale locale; // the current default, so later locale changes are followed
    QString text = locale.toString(value, 'f', maxFractionDigits);
    if (maxFractionDigits > 0) {
        const QString point = locale.decimalPoint();
        const QString zero = locale.zeroDigit();
        const qsizetype pointAt = text.lastIndexOf(point);
        if (pointAt >= 0) {
            while (text.endsWith(zero))
                text.chop(zero.size());
            if (text.endsWith(point))
                text.chop(point.size());
        }
    }
    return text;
}

} // namespace

qint64 Bytes::gibibytes(double gib)
{
    return NumericConversion::roundedInt64(gib * 1073741824.0);
}

QString ByteFormatting::string(qint64 bytes)
{
    if (bytes < 1000) {
        const qint64 shown = std::max<qint64>(bytes, 0);
        return QLocale().toString(shown) + (shown == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    struct Unit { const char* name; int fractionDigits; };
    static constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t index = 0;
    while (index + 1 < units.size()) {
        // Move up a unit when the value would round to 1000 or more in this one.
        const double scale = std::pow(10.0, units[index].fractionDigits);
        if (std::round(value * scale) / scale < 1000.0)
            break;
        value /= 1000.0;
        ++index;
    }
    return localizedNumber(value, units[index].fractionDigits) + QLatin1Char(' ') + QLatin1String(units[index].name);
}

QString ByteFormatting::estimatedString(qint64 bytes)
{
    return QStringLiteral("~") + string(bytes);
}

QString ByteFormatting::signedString(qint64 delta)
{
    if (delta == 0)
        return string(0);
    // The most negative count has no positive counterpart: read it as the largest one.
    const qint64 magnitude = delta > 0 ? delta : (delta == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -delta);
    return (delta > 0 ? QStringLiteral("+") : QStringLiteral("-")) + string(magnitude);
}

QString ByteFormatting::percentString(double fraction)
{
    double clamped = std::isnan(fraction) ? 0.0 : fraction;
    if (clamped <= 0)
        clamped = 0;
    if (clamped > 1)
        clamped = 1;
    const QLocale locale;
    return localizedNumber(clamped * 100.0, 1) + locale.percent();
}
