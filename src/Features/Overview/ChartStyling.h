#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

// What the charts' QML cannot say by itself: a series' points replaced in one step, a pen with a
// dash pattern of its own, and an area filled with a vertical gradient. Each takes the series as
// QML declares it; any other object is passed over.
class ChartStyling : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Replaces the points of a line (or spline, or scatter) series at once.
    Q_INVOKABLE static void replacePoints(QObject* series, const QList<QPointF>& points);
    // A solid pen of `width` in `color` with the dash pattern in units of the width (4, 3: four on,
    // three off); an empty pattern draws a solid line.
    Q_INVOKABLE static void setPen(QObject* series, const QColor& color, double width, const QList<qreal>& dashPattern);
    // Fills an area series from `color` at `topOpacity` at the top of its shape down to `color` at
    // `bottomOpacity`, without an outline.
    Q_INVOKABLE static void setVerticalGradient(QObject* areaSeries, const QColor& color, double topOpacity,
                                                double bottomOpacity);
    // The pen's dash pattern as set, for tests; empty for a solid or unknown series.
    Q_INVOKABLE static QList<qreal> dashPattern(QObject* series);
};
