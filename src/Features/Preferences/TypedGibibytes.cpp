#include "Features/Preferences/TypedGibibytes.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using Wide = __int128;

constexpr Wide bytesPerGibibyte = Wide(1) << 30;
constexpr Wide largestCount = std::numeric_limits<qint64>::max();
// More fraction digits than this change no whole byte (a digit this far down is worth less than
// 2^30 / 10^27 of a byte), and 10^27 times 2^30 still fits the wide integer.
constexpr int fractionDigitsKept = 27;

TypedGibibytes tooLarge() { return {TypedGibibytes::Kind::tooLarge, 0}; }

// The number in plain ASCII ("-1234.5"): the locale's group separators dropped, its decimal point
// and signs replaced.
QString plainDigits(const QString& text, const QLocale& locale)
{
    QString plain = text;
    if (!locale.groupSeparator().isEmpty())
        plain.remove(locale.groupSeparator());
    plain.replace(locale.decimalPoint(), QStringLiteral("."));
    if (locale.negativeSign() != QStringLiteral("-"))
        plain.replace(locale.negativeSign(), QStringLiteral("-"));
    if (locale.positiveSign() != QStringLiteral("+"))
        plain.replace(locale.positiveSign(), QStringLiteral("+"));
    return plain;
}

// The count of a plain decimal, or nothing when the text is written otherwise (an exponent, the
// locale's own digits).
std::optional<TypedGibibytes> exactCount(const QString& plain)
{
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch match = decimal.match(plain);
    if (!match.hasMatch())
        return std::nullopt;
    const bool negative = match.captured(1) == QStringLiteral("-");
    QString whole = match.captured(2);
    QString fraction = match.captured(3).left(fractionDigitsKept);
    while (whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // 8,589,934,592 GiB is 2^63 bytes: eleven whole digits are always too many.
    if (whole.size() > 10)
        return tooLarge();
    Wide count = Wide(whole.isEmpty() ? 0 : whole.toLongLong()) * bytesPerGibibyte;
    if (!fraction.isEmpty()) {
        Wide scale = 1;
        for (int digit = 0; digit < fraction.size(); ++digit)
            scale *= 10;
        Wide digits = 0;
        for (const QChar digit : fraction)
            digits = digits * 10 + (digit.unicode() - '0');
        count += (digits * bytesPerGibibyte + scale / 2) / scale;
    }
    if (count > largestCount)
        return tooLarge();
    const auto bytes = static_cast<qint64>(count);
    return TypedGibibytes{TypedGibibytes::Kind::bytes, negative ? -bytes : bytes};
}

} // namespace

TypedGibibytes TypedGibibytes::read(const QString& text)
{
    const QLocale locale;
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double value = locale.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return {};
    if (const auto exact = exactCount(plainDigits(trimmed, locale)))
        return *exact;
    const double count = std::round(value * double(bytesPerGibibyte));
    // 2^63 is the first count past the range, and a double holds it exactly.
    if (std::fabs(count) >= 9223372036854775808.0)
        return tooLarge();
    return {Kind::bytes, static_cast<qint64>(count)};
}
