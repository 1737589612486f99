#pragma once

#include "ApplicationModel/Values/StorageThresholdsValue.h"
#include "Models/ProjectUsage.h"
#include "Models/SafetyDisposition.h"
#include "Models/SizingProgress.h"
#include "Models/StorageHistorySample.h"
#include "Models/StorageSnapshot.h"
#include "Models/Worktree.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

// What the overview shows, computed from the model's values. Pure: no state, no Qt GUI types.
// The free-space chart counts gibibytes (bytes / 2^30), as the threshold fields do; the projects
// chart counts in the decimal unit that fits its largest bar, as the byte texts beside it do.
namespace OverviewFigures {

double gibibytes(qint64 bytes);

// The hero: free space, the volume line, the capacity bar and the forecast.
struct CapacityFractions {
    double used = 0;
    double reclaimable = 0;
    bool operator==(const CapacityFractions&) const = default;
};
// Free = available / total (0 for a total under 1 byte), used = 1 - free, reclaimable = the
// smaller of free and reclaimable / max(total, 1). Signed values are used as they are.
CapacityFractions capacityFractions(qint64 totalBytes, qint64 availableBytes, qint64 reclaimableBytes);

struct Hero {
    bool hasSnapshot = false;
    // The free space, or an em dash without a reading.
    QString freeText;
    // "of <total> on <volume>"
    QString volumeLine;
    CapacityFractions capacity;
    // The used fraction as a percentage, what the capacity bar says to a screen reader.
    QString capacityAccessibilityValue;
    // The day's change is shown beside the free space only when there is one and it is not zero.
    bool showsTrend = false;
    qint64 trendDelta = 0;
    // "At this rate, full around <date>", or empty without a projection.
    QString forecast;
    // The levels in force, as every view names them.
    QString warningLine;
    QString criticalLine;
    bool operator==(const Hero&) const = default;
};
Hero hero(const std::optional<StorageSnapshot>& storage, qint64 reclaimableBytes, std::optional<qint64> dayDelta,
          const std::optional<QDateTime>& projectedFullDate, const StorageThresholdsValue& thresholds);
QString forecastText(const std::optional<QDateTime>& projectedFullDate);

// The key figures, in their order on the page.
struct KeyFigure {
    QString title;
    QString value;
    QString caption;
    QString symbolName;
    bool operator==(const KeyFigure&) const = default;
};
QList<KeyFigure> keyFigures(const QList<Worktree>& worktrees, const QList<ProjectUsage>& projects,
                            qint64 estimatedReclaimableBytes, int worktreesNeedingAttention);
// As many columns of at least 190 points, 12 apart, as fit; at least one.
int keyFigureColumns(double width);

// The free-space trend card.
// The ticks of a value axis from 0 to a maximum of niceAxisMaximum(): round steps, and labels with
// as many decimals as the step needs.
struct AxisTicks {
    int count = 5;
    QString labelFormat = QStringLiteral("%.0f");
    bool operator==(const AxisTicks&) const = default;
};
AxisTicks niceAxisTicks(double maximum);

// A tick of the free-space chart's time axis: where it falls (milliseconds since the epoch) and
// what it says.
struct TimeTick {
    double x = 0;
    QString label;
    bool operator==(const TimeTick&) const = default;
};
// The ticks from `start` to `end`, both included, in `zone`: on each midnight ("MMM d") for a span
// of a day or more, every first, second, ... day so that at most `maximumTicks` are shown; for a
// shorter span on whole hours, or minutes, with the smallest round step (5, 10, 15 or 30 minutes,
// 1, 2, 3, 4, 6 or 12 hours) that keeps to `maximumTicks`, labelled with the locale's short time.
// Each label once, none left out between the first and the last.
QList<TimeTick> timeTicks(const QDateTime& start, const QDateTime& end, const QTimeZone& zone = QTimeZone::systemTimeZone(),
                          int maximumTicks = 8);

struct Trend {
    // Shown once the whole history holds two samples, whatever the chart window holds.
    QString subtitle;
    // The chart needs two samples in its window; fewer show the placeholder.
    bool showsChart = false;
    // x: milliseconds since the epoch, y: free gibibytes; oldest first.
    QList<QPointF> points;
    // The change of the last day for the header's chip, zero included.
    std::optional<qint64> dayDelta;
    double warningGib = 0;
    double criticalGib = 0;
    // A rule for an alert that is off is not drawn.
    bool showsWarningRule = false;
    bool showsCriticalRule = false;
    // The top of the free-space axis: above every point and both rules.
    double axisMaximum = 0;
    AxisTicks axisTicks;
    // The time axis, from the first point to the last.
    QList<TimeTick> timeTicks;
    QString accessibilityValue;
    bool operator==(const Trend&) const = default;
};
Trend trend(const std::vector<StorageHistorySample>& history, const std::vector<StorageHistorySample>& series,
            std::optional<qint64> dayDelta, const StorageThresholdsValue& thresholds);
// "No data", or "From <first> to <last> free."
QString trendAccessibilityValue(const std::vector<StorageHistorySample>& series);
// A round value at or above `value` (1, 2, 2.5 or 5 times a power of ten), at least 1.
double niceAxisMaximum(double value);

// The projects card.
// The bars count in the chart's unit (`Projects::axisUnit`).
struct ProjectChartRow {
    QString name;
    double inUse = 0;
    double reclaimable = 0;
    bool operator==(const ProjectChartRow&) const = default;
};
// The decimal unit a byte count is best read in, as ByteFormatting names it: the largest of KB,
// MB, GB, TB and PB that the count reaches (KB below that).
struct ByteUnit {
    QString name;
    double bytes = 1000;
    bool operator==(const ByteUnit&) const = default;
};
ByteUnit byteUnitFor(double bytes);
struct ProjectListRow {
    QString id;
    QString name;
    // "~<bytes> reclaimable", or empty below one byte.
    QString reclaimableText;
    QString totalText;
    bool operator==(const ProjectListRow&) const = default;
};
struct Projects {
    bool isEmpty = true;
    // The chart's rows, largest first. Projects of the same name share one row (the chart's
    // categories must be unique), their bytes summed.
    QList<ProjectChartRow> chartRows;
    // The number of projects the chart shows (eight at most), which sets its height.
    int chartedProjects = 0;
    int chartHeight = 150;
    // The byte axis: its unit fits the largest bar, and its top is a round number of that unit.
    QString axisUnit = QStringLiteral("GB");
    double axisMaximum = 0;
    AxisTicks axisTicks;
    // The five largest, one row each, same names included.
    QList<ProjectListRow> listRows;
    // "measuring <completed>/<total>" while sizing, empty otherwise.
    QString sizingText;
    bool operator==(const Projects&) const = default;
};
Projects projects(const QList<ProjectUsage>& projects, const std::optional<SizingProgress>& sizing);
// max(28 points per project, 150)
int projectChartHeight(int projectsShown);

// The disposition breakdown card.
struct DispositionTotal {
    SafetyDisposition disposition;
    qint64 bytes = 0;
    bool operator==(const DispositionTotal&) const = default;
};
// One total per disposition with at least one byte, largest first (stable).
QList<DispositionTotal> dispositionTotals(const QList<Worktree>& worktrees);
struct DispositionRow {
    QString disposition;
    QString title;
    QString symbolName;
    QString bytesText;
    QString shareText;
    double fraction = 0;
    QString accessibleName;
    bool operator==(const DispositionRow&) const = default;
};
QList<DispositionRow> dispositionRows(const QList<DispositionTotal>& totals);

} // namespace OverviewFigures
