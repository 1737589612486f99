#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the preferences form shows beside the settings themselves: the choices of its pickers, the
// gigabyte text of a byte count and back, the steppers' arithmetic, the recommendation text and
// the version. A picker shows no choice for a stored value that is none of its choices, and a
// value is written only when the user changes a control.
class PreferenceValues : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The threshold presets in order, each {title, value}: "5%" 0.05 to "25%" 0.25.
    Q_PROPERTY(QVariantList thresholdPresets READ thresholdPresets CONSTANT)
    // The growth fractions in order, each {title, value}: "10%" 0.1, "25%", "50%", "100%" 1.0.
    Q_PROPERTY(QVariantList growthFractions READ growthFractions CONSTANT)
    // Each {title, value} with the raw value of a threshold mode, in declaration order.
    Q_PROPERTY(QVariantList thresholdModes READ thresholdModes CONSTANT)
    // "1.2.0 (42)".
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    using QObject::QObject;

    static QVariantList thresholdPresets();
    static QVariantList growthFractions();
    static QVariantList thresholdModes();
    static QString version();

    // The index of the choice whose value is exactly `value`, or -1.
    Q_INVOKABLE static int choiceIndex(const QVariantList& choices, const QVariant& value);
    // Bytes as gibibytes (2^30) in the user's locale, with at most one fraction digit.
    Q_INVOKABLE static QString gibibytesText(qint64 bytes);
    // Why the critical limit in force differs from the one entered: the program never takes a
    // critical limit at or above the warning limit, and takes half the warning limit instead.
    // Empty while the entered limit is the one in force.
    Q_INVOKABLE static QString criticalBytesInForceNote(qint64 warningBytes, qint64 criticalBytes);
    Q_INVOKABLE static QString criticalPercentageInForceNote(double warningFraction, double criticalFraction);
    // One press of a stepper: the value moved by `step` (down when negative) and kept in range.
    Q_INVOKABLE static qint64 stepped(qint64 value, qint64 step, qint64 minimum, qint64 maximum);
    // Why the smart recommendation is what it is for a volume of this size.
    Q_INVOKABLE static QString recommendation(qint64 totalCapacity);
};
