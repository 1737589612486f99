/*
 * Static helpers that the preferences form calls through a QML singleton. They give the picker
 * choices as lists of {title, value} maps and match a stored value back to a choice index. They
 * also render byte counts as locale gibibyte text, explain when an entered critical threshold is
 * replaced by the one in force, and clamp stepper moves. The version and recommendation texts pass
 * straight through. No state is kept, so each function can be called on its own in any order.
 */
#include "Features/Preferences/PreferenceValues.h"

#include "Models/StorageThresholds.h"
#include "Models/ThresholdMode.h"
#include "Models/ThresholdPreset.h"
#include "Services/Storage/ThresholdRecommendationService.h"
#include "Services/Updates/AppVersion.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// 2^30 as a double, which holds it exactly.
constexpr double gibibyte = 1024.0 * 1024.0 * 1024.0;

// The shape of every picker entry; choiceIndex reads the "value" key back out of it.
QVariantMap choice(const QString& title, const QVariant& value)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("value"), value}};
}

} // namespace

QVariantList PreferenceValues::thresholdPresets()
{
    QVariantList list;
    for (const ThresholdPreset preset : allThresholdPresets)
        list.append(choice(title(preset), toRaw(preset)));
    return list;
}

QVariantList PreferenceValues::growthFractions()
{
    return {choice(QStringLiteral("10%"), 0.1), choice(QStringLiteral("25%"), 0.25), choice(QStringLiteral("50%"), 0.5),
            choice(QStringLiteral("100%"), 1.0)};
}

QVariantList PreferenceValues::thresholdModes()
{
    QVariantList list;
    for (const ThresholdMode mode : allThresholdModes)
        list.append(choice(title(mode), toRaw(mode)));
    return list;
}

QString PreferenceValues::version()
{
    return AppVersion::display();
}

int PreferenceValues::choiceIndex(const QVariantList& choices, const QVariant& value)
{
    for (int i = 0; i < choices.size(); ++i) {
        const QVariant candidate = choices[i].toMap().value(QStringLiteral("value"));
        // Compares as numbers when the choice holds a double, so a value that QML hands over as an
        // int still matches: 1 finds the "100%" choice 1.0. Strings are left out because a QString
        // converts to double, and the text "0.1" must not match 0.1.
        const bool numeric = candidate.typeId() == QMetaType::Double && value.canConvert<double>()
                             && value.typeId() != QMetaType::QString;
        // Any other kind of choice must be equal as a QVariant.
        if (numeric ? candidate.toDouble() == value.toDouble() : candidate == value)
            return i;
    }
    return -1;
}

QString PreferenceValues::gibibytesText(qint64 bytes)
{
    const QLocale locale;
    // One fraction digit, rounded. For example, 1610612736 bytes gives "1.5", and 1073741824 gives
    // "1.0" before the chop below.
    QString text = locale.toString(static_cast<double>(bytes) / gibibyte, 'f', 1);
    // Built from the locale, so a German "1,0" also loses its ",0". A nonzero fraction such as
    // "1.5" is kept.
    const QString zeroFraction = locale.decimalPoint() + locale.zeroDigit();
    if (text.endsWith(zeroFraction))
        text.chop(zeroFraction.size());
    return text;
}

namespace {
const QString notBelowWarning = QStringLiteral("Not below the warning level, so ");
const QString noCriticalLevel = QStringLiteral("no critical level is in force.");
} // namespace

QString PreferenceValues::criticalBytesInForceNote(qint64 warningBytes, qint64 criticalBytes)
{
    // The entered pair is passed through normalized(). If the critical value survives unchanged,
    // it is the one in force and no note is needed.
    const StorageThresholds inForce = StorageThresholds{warningBytes, criticalBytes}.normalized();
    if (inForce.criticalBytes == criticalBytes)
        return {};
    // A critical level in force below one byte means none applies at all.
    if (inForce.criticalBytes < 1)
        return notBelowWarning + noCriticalLevel;
    // For example, an in-force critical of 5368709120 bytes ends the note with "5 GiB.".
    return notBelowWarning + QStringLiteral("half of it is in force: ") + gibibytesText(inForce.criticalBytes)
        + QStringLiteral(" GiB.");
}

QString PreferenceValues::criticalPercentageInForceNote(double warningFraction, double criticalFraction)
{
    // Non-finite fractions give no note. A critical fraction below the warning fraction also gives
    // none, because the entered value is then in force.
    if (!std::isfinite(warningFraction) || !std::isfinite(criticalFraction) || criticalFraction < warningFraction)
        return {};
    // A warning fraction of zero or less leaves no half to take. A positive critical fraction then
    // gets the "none in force" note, and a critical of zero or less gets nothing.
    if (!(warningFraction > 0))
        return criticalFraction > 0 ? notBelowWarning + noCriticalLevel : QString();
    // For example, a warning fraction of 0.2 gives the in-force critical percentString(0.1).
    return notBelowWarning + QStringLiteral("half of it is in force: ") + ByteFormatting::percentString(warningFraction / 2)
        + QStringLiteral(".");
}

qint64 PreferenceValues::stepped(qint64 value, qint64 step, qint64 minimum, qint64 maximum)
{
    // For example, value 9 with step 5 in the range 0 to 10 gives 10, and step -20 gives 0.
    return std::clamp(value + step, minimum, maximum);
}

QString PreferenceValues::recommendation(qint64 totalCapacity)
{
    return ThresholdRecommendationService::explanation(totalCapacity);
}
