#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The texts of the dashboard widgets, built from their plain values.
class DashboardText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The free-space change of a day: "+1.2 GB today"; zero has no sign.
    Q_INVOKABLE static QString trend(qint64 delta);
    // What a screen reader says for it: "Up 1.2 GB today" for a gain, "Down 1.2 GB today" otherwise.
    Q_INVOKABLE static QString trendAccessibility(qint64 delta);
    // A growing day counts only when free space grew; no change reads as a fall.
    Q_INVOKABLE static bool isGrowing(qint64 delta) { return delta > 0; }
    // "<title>: <value>, <caption>"
    Q_INVOKABLE static QString metricAccessibility(const QString& title, const QString& value, const QString& caption);
    // A fraction limited to 0...1 (NaN gives 0).
    Q_INVOKABLE static double clamped(double fraction);
};
