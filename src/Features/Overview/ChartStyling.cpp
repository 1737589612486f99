/*
 * Wraps Qt Charts setters for series that QML passes as plain QObject pointers. qobject_cast picks
 * the series type, and an object of the wrong type returns without any effect.
 */
#include "Features/Overview/ChartStyling.h"

#include <QAreaSeries>
#include <QLinearGradient>
#include <QPen>
#include <QXYSeries>

void ChartStyling::replacePoints(QObject* series, const QList<QPointF>& points)
{
    if (auto* xy = qobject_cast<QXYSeries*>(series))
        xy->replace(points);
}

void ChartStyling::setPen(QObject* series, const QColor& color, double width, const QList<qreal>& dashPattern)
{
    auto* xy = qobject_cast<QXYSeries*>(series);
    if (!xy)
        return;
    // Qt measures dash patterns in pen widths; flat caps end each dash at its set length instead
    // of extending it.
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (!dashPattern.isEmpty())
        pen.setDashPattern(dashPattern);
    xy->setPen(pen);
}

void ChartStyling::setVerticalGradient(QObject* areaSeries, const QColor& color, double topOpacity, double bottomOpacity)
{
    auto* area = qobject_cast<QAreaSeries*>(areaSeries);
    if (!area)
        return;
    QColor top = color;
    top.setAlphaF(static_cast<float>(topOpacity));
    QColor bottom = color;
    bottom.setAlphaF(static_cast<float>(bottomOpacity));
    // Relative to the filled shape, so the gradient follows the area whatever its size.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    area->setBrush(QBrush(gradient));
    area->setPen(Qt::NoPen);
}

QList<qreal> ChartStyling::dashPattern(QObject* series)
{
    auto* xy = qobject_cast<QXYSeries*>(series);
    // setDashPattern switches the pen to a custom dash style, so a solid style means no pattern
    // was set.
    if (!xy || xy->pen().style() == Qt::SolidLine)
        return {};
    return xy->pen().dashPattern();
}
