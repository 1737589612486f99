/*
 * Turns the application model's storage, history, project and worktree values into the texts,
 * fractions, points and axis settings that each card of the overview draws. Every function is free
 * and keeps no state: values go in and a plain struct comes back, which the caller can compare
 * with the one it holds. hero, trend and projects build their cards from the smaller helpers here
 * (capacityFractions, forecastText, niceAxisMaximum, niceAxisTicks, timeTicks, byteUnitFor).
 * dispositionRows reads the totals that dispositionTotals sums. No call order is needed between
 * the functions.
 */
#include "Features/Overview/OverviewFigures.h"

#include "Models/WorktreeSafety.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace OverviewFigures {

namespace {

const QString emDash = QStringLiteral("\u2014");

// Worktrees that are safe to clean or preserved remotely are the ones the Reclaimable key figure
// counts.
bool isReclaimable(SafetyDisposition disposition)
{
    return disposition == SafetyDisposition::safeToClean || disposition == SafetyDisposition::preservedRemotely;
}

} // namespace

double gibibytes(qint64 bytes)
{
    // Scales by 2^-30 without a division: 3,221,225,472 bytes gives exactly 3.0.
    return std::ldexp(static_cast<double>(bytes), -30);
}

CapacityFractions capacityFractions(qint64 totalBytes, qint64 availableBytes, qint64 reclaimableBytes)
{
    const double total = static_cast<double>(totalBytes);
    // A total under one byte reads as no free space, so used becomes 1.
    const double free = totalBytes >= 1 ? static_cast<double>(availableBytes) / total : 0.0;
    // The divisor is at least 1, so a zero or negative total still gives a finite fraction.
    const double reclaimable = static_cast<double>(reclaimableBytes) / static_cast<double>(std::max<qint64>(totalBytes, 1));
    // The reclaimable part is capped at free, so it never runs past the free part of the bar:
    // total 500, available 100 and reclaimable 300 give used 0.8 and reclaimable min(0.2, 0.6) =
    // 0.2.
    return {1.0 - free, std::min(free, reclaimable)};
}

QString forecastText(const std::optional<QDateTime>& projectedFullDate)
{
    // A missing or invalid projection gives an empty text, which the hero holds as no forecast.
    if (!projectedFullDate || !projectedFullDate->isValid())
        return {};
    // The date is taken in local time, so the day shown is the user's calendar day.
    const QDate date = projectedFullDate->toLocalTime().date();
    return QStringLiteral("At this rate, full around ") + QLocale().toString(date, QStringLiteral("MMM d, yyyy"));
}

Hero hero(const std::optional<StorageSnapshot>& storage, qint64 reclaimableBytes, std::optional<qint64> dayDelta,
          const std::optional<QDateTime>& projectedFullDate, const StorageThresholdsValue& thresholds)
{
    Hero hero;
    hero.hasSnapshot = storage.has_value();
    // Without a snapshot the texts read as an em dash, and the capacity keeps its zero fractions
    // with an empty accessibility value.
    hero.freeText = storage ? ByteFormatting::string(storage->availableCapacity) : emDash;
    hero.volumeLine = QStringLiteral("of ") + (storage ? ByteFormatting::string(storage->totalCapacity) : emDash)
        + QStringLiteral(" on ") + (storage ? storage->volumeName : QStringLiteral("this volume"));
    if (storage) {
        hero.capacity = capacityFractions(storage->totalCapacity, storage->availableCapacity, reclaimableBytes);
        hero.capacityAccessibilityValue = ByteFormatting::percentString(hero.capacity.used);
    }
    // A zero change hides the chip, while trendDelta still holds the 0.
    hero.showsTrend = dayDelta.has_value() && *dayDelta != 0;
    hero.trendDelta = dayDelta.value_or(0);
    hero.forecast = forecastText(projectedFullDate);
    hero.warningLine = thresholds.warningLine();
    hero.criticalLine = thresholds.criticalLine();
    return hero;
}

QList<KeyFigure> keyFigures(const QList<Worktree>& worktrees, const QList<ProjectUsage>& projects,
                            qint64 estimatedReclaimableBytes, int worktreesNeedingAttention)
{
    const auto reclaimable = std::count_if(worktrees.begin(), worktrees.end(), [](const Worktree& worktree) {
        return isReclaimable(disposition(worktree.safety));
    });
    const auto linked = std::count_if(worktrees.begin(), worktrees.end(), [](const Worktree& worktree) {
        return !worktree.isMain;
    });
    const auto number = [](qint64 value) { return QString::number(value); };
    return {
        {QStringLiteral("Reclaimable"), ByteFormatting::estimatedString(estimatedReclaimableBytes),
         QStringLiteral("across ") + number(reclaimable) + QStringLiteral(" worktrees"), QStringLiteral("sparkles")},
        {QStringLiteral("Projects"), number(projects.size()),
         projects.isEmpty() ? QStringLiteral("none discovered") : QStringLiteral("largest: ") + projects.first().name,
         QStringLiteral("shippingbox")},
        {QStringLiteral("Worktrees"), number(worktrees.size()), number(linked) + QStringLiteral(" linked"),
         QStringLiteral("arrow.triangle.branch")},
        {QStringLiteral("Need attention"), number(worktreesNeedingAttention), QStringLiteral("unsaved or unclear work"),
         QStringLiteral("exclamationmark.bubble")},
    };
}

int keyFigureColumns(double width)
{
    constexpr double minimumWidth = 190;
    constexpr double spacing = 12;
    if (!std::isfinite(width))
        return 1;
    // Every column but the last also takes the spacing, hence width + spacing. Width 392 gives
    // floor(404 / 202) = 2, and width 391 gives 1. Negative widths also give 1.
    return std::max(1, static_cast<int>(std::floor((width + spacing) / (minimumWidth + spacing))));
}

double niceAxisMaximum(double value)
{
    // Values of 1 or less, NaN and infinities give 1, so the axis always has a positive top.
    if (!std::isfinite(value) || value <= 1)
        return 1;
    // magnitude is the power of ten at or below value. 37 gives magnitude 10, and the first step
    // reaching it is 5, so 50; 21 gives 25.
    const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (step * magnitude >= value)
            return step * magnitude;
    }
    return 10 * magnitude;
}

AxisTicks niceAxisTicks(double maximum)
{
    if (!std::isfinite(maximum) || maximum <= 0)
        return {};
    const double magnitude = std::pow(10.0, std::floor(std::log10(maximum)));
    // leading is the maximum over its power of ten: 25 gives 2.5, and 200 gives 2.
    const double leading = maximum / magnitude;
    // Halves for 2, fifths for 1, 2.5, 5 and 10 times a power of ten.
    const int count = std::abs(leading - 2) < 1e-9 ? 5 : 6;
    // The ticks include 0 and the maximum, so there are count - 1 intervals: 2.5 gives a step of
    // 0.5, and 200 gives 50.
    const double step = maximum / (count - 1);
    // The number of decimals the step needs: 0.5 needs 1, and 0.05 needs 2. The 1e-9 keeps a step
    // of 0.1 at 1 decimal when log10 rounds just past 1.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return {count, QStringLiteral("%.") + QString::number(decimals) + QStringLiteral("f")};
}

QList<TimeTick> timeTicks(const QDateTime& start, const QDateTime& end, const QTimeZone& zone, int maximumTicks)
{
    QList<TimeTick> ticks;
    // An invalid or reversed span, an invalid zone or no room for a single tick gives no ticks.
    if (!start.isValid() || !end.isValid() || end < start || maximumTicks < 1 || !zone.isValid())
        return ticks;
    const QLocale locale;
    const auto add = [&ticks](const QDateTime& at, const QString& label) {
        // A clock set back repeats an hour; its second showing is left out.
        if (ticks.isEmpty() || ticks.last().label != label)
            ticks.append({static_cast<double>(at.toMSecsSinceEpoch()), label});
    };

    // Spans of a full day or more tick on local midnights; shorter spans tick on clock times.
    if (start.secsTo(end) >= 24 * 3600) {
        QList<QDateTime> midnights;
        const QDate last = end.toTimeZone(zone).date();
        // Days run in the zone's calendar from the start's date to the end's date, and a midnight
        // before start or after end is skipped.
        for (QDate day = start.toTimeZone(zone).date(); day <= last; day = day.addDays(1)) {
            // Where a day starts with a clock set forward, its first moment.
            const QDateTime midnight(day, QTime(0, 0), zone);
            if (midnight >= start && midnight <= end)
                midnights.append(midnight);
        }
        // every is the count divided by maximumTicks, rounded up. With 20 midnights and 8 allowed,
        // every is 3, so days 0, 3, …, 18 give seven ticks. An empty list gives 0 and the loop
        // below does not run.
        const qsizetype every = (midnights.size() + maximumTicks - 1) / maximumTicks;
        for (qsizetype i = 0; i < midnights.size(); i += every)
            add(midnights[i], locale.toString(midnights[i].toTimeZone(zone).date(), QStringLiteral("MMM d")));
        return ticks;
    }

    // Every whole five minutes of local time in the span, then the smallest round step that fits.
    static constexpr std::array<int, 10> stepMinutes{5, 10, 15, 30, 60, 120, 180, 240, 360, 720};
    // Rounds start up to the next whole minute of epoch time; a start already on a minute stays
    // where it is.
    QDateTime at = start.addMSecs((60'000 - start.toMSecsSinceEpoch() % 60'000) % 60'000);
    // Moves on a minute at a time until the local minute is a multiple of five, so zones offset by
    // half or quarter hours still land on local five-minute marks.
    while (at.toTimeZone(zone).time().minute() % 5 != 0)
        at = at.addSecs(60);
    QList<QDateTime> candidates;
    for (; at <= end; at = at.addSecs(5 * 60))
        candidates.append(at);
    // Steps are tried smallest first, and the first step whose marks number at most maximumTicks
    // wins. The last step, 720 minutes, is used whatever its count. For 0:00 to 3:00 with 8
    // allowed, 15 minutes gives 13 marks and 30 minutes gives 7, so 30 is chosen.
    for (const int step : stepMinutes) {
        QList<QDateTime> chosen;
        for (const QDateTime& candidate : std::as_const(candidates)) {
            const QTime local = candidate.toTimeZone(zone).time();
            // Minutes since local midnight must divide by the step, so 60 lands on whole hours and
            // 120 on even hours.
            if ((local.hour() * 60 + local.minute()) % step == 0)
                chosen.append(candidate);
        }
        if (chosen.size() > maximumTicks && step != stepMinutes.back())
            continue;
        for (const QDateTime& tick : std::as_const(chosen))
            add(tick, locale.toString(tick.toTimeZone(zone).time(), QLocale::ShortFormat));
        break;
    }
    return ticks;
}

QString trendAccessibilityValue(const std::vector<StorageHistorySample>& series)
{
    if (series.empty())
        return QStringLiteral("No data");
    return QStringLiteral("From ") + ByteFormatting::string(series.front().availableBytes) + QStringLiteral(" to ")
        + ByteFormatting::string(series.back().availableBytes) + QStringLiteral(" free.");
}

Trend trend(const std::vector<StorageHistorySample>& history, const std::vector<StorageHistorySample>& series,
            std::optional<qint64> dayDelta, const StorageThresholdsValue& thresholds)
{
    Trend trend;
    if (history.size() >= 2)
        trend.subtitle = QStringLiteral("Sampled while Tallowmere is running");
    trend.showsChart = series.size() >= 2;
    trend.dayDelta = dayDelta;
    trend.warningGib = gibibytes(thresholds.warningBytes());
    trend.criticalGib = gibibytes(thresholds.criticalBytes());
    trend.showsWarningRule = !thresholds.warningOff();
    trend.showsCriticalRule = !thresholds.criticalOff();
    // The top starts at the larger threshold, so both rules fit even when every sample lies below
    // them.
    double highest = std::max({trend.warningGib, trend.criticalGib, 0.0});
    for (const auto& sample : series) {
        const double gib = gibibytes(sample.availableBytes);
        trend.points.append(QPointF(static_cast<double>(sample.date.toMSecsSinceEpoch()), gib));
        highest = std::max(highest, gib);
    }
    // Some room above the highest value, so the top rule and its label stay inside the plot.
    trend.axisMaximum = niceAxisMaximum(highest * 1.1);
    trend.axisTicks = niceAxisTicks(trend.axisMaximum);
    if (!series.empty())
        trend.timeTicks = timeTicks(series.front().date, series.back().date);
    trend.accessibilityValue = trendAccessibilityValue(series);
    return trend;
}

ByteUnit byteUnitFor(double bytes)
{
    static const std::array<ByteUnit, 5> units{{
        {QStringLiteral("KB"), 1e3}, {QStringLiteral("MB"), 1e6}, {QStringLiteral("GB"), 1e9},
        {QStringLiteral("TB"), 1e12}, {QStringLiteral("PB"), 1e15},
    }};
    // Starts at KB, so counts under 1000 bytes, NaN and infinities read in KB. The loop keeps the
    // last unit reached: 2.5e9 gives GB.
    ByteUnit fitting = units.front();
    for (const ByteUnit& unit : units) {
        if (std::isfinite(bytes) && bytes >= unit.bytes)
            fitting = unit;
    }
    return fitting;
}

int projectChartHeight(int projectsShown)
{
    // Six rows give 168 points, while three rows give the floor of 150.
    return std::max(28 * projectsShown, 150);
}

Projects projects(const QList<ProjectUsage>& projects, const std::optional<SizingProgress>& sizing)
{
    constexpr qsizetype charted = 8;
    constexpr qsizetype listed = 5;
    Projects result;
    if (sizing) {
        result.sizingText = QStringLiteral("measuring ") + QString::number(sizing->completed) + QLatin1Char('/')
            + QString::number(sizing->total);
    }
    // The first eight projects are charted and the first five of those are listed, in the order
    // the caller gives.
    const QList<ProjectUsage> shown = projects.mid(0, charted);
    result.isEmpty = shown.isEmpty();
    result.chartedProjects = static_cast<int>(shown.size());
    result.chartHeight = projectChartHeight(result.chartedProjects);
    // In bytes first; the unit is known once the largest row is.
    double highest = 0;
    for (const auto& project : shown) {
        const qint64 reclaimable = project.reclaimableBytes();
        const qint64 inUse = project.totalBytes() - reclaimable;
        // A bar cannot run left of zero; a row's length is what it holds.
        const double inUseBytes = std::max(0.0, static_cast<double>(inUse));
        const double reclaimableBytes = std::max(0.0, static_cast<double>(reclaimable));
        // A project with the same name as an earlier row adds to that row, so chartRows can hold
        // fewer rows than chartedProjects.
        auto row = std::find_if(result.chartRows.begin(), result.chartRows.end(),
                                [&](const ProjectChartRow& existing) { return existing.name == project.name; });
        if (row == result.chartRows.end()) {
            result.chartRows.append({project.name, inUseBytes, reclaimableBytes});
            // row must point at the appended element, because the maximum below reads it.
            row = result.chartRows.end() - 1;
        } else {
            row->inUse += inUseBytes;
            row->reclaimable += reclaimableBytes;
        }
        // highest follows the merged rows: two same-named projects of 3 GB each make 6 GB the
        // largest bar.
        highest = std::max(highest, row->inUse + row->reclaimable);
    }
    // A highest of 6e9 bytes gives GB, so the rows are divided by 1e9 and the axis top is
    // niceAxisMaximum(6) = 10.
    const ByteUnit unit = byteUnitFor(highest);
    for (ProjectChartRow& row : result.chartRows) {
        row.inUse /= unit.bytes;
        row.reclaimable /= unit.bytes;
    }
    result.axisUnit = unit.name;
    result.axisMaximum = niceAxisMaximum(highest / unit.bytes);
    result.axisTicks = niceAxisTicks(result.axisMaximum);
    for (const auto& project : shown.mid(0, listed)) {
        const qint64 reclaimable = project.reclaimableBytes();
        result.listRows.append({project.id(), project.name,
                                reclaimable >= 1 ? ByteFormatting::estimatedString(reclaimable) + QStringLiteral(" reclaimable")
                                                 : QString(),
                                ByteFormatting::estimatedString(project.totalBytes())});
    }
    return result;
}

QList<DispositionTotal> dispositionTotals(const QList<Worktree>& worktrees)
{
    QList<DispositionTotal> totals;
    // Each disposition takes its own pass over every worktree.
    for (const SafetyDisposition candidate : allCases<SafetyDisposition>()) {
        qint64 sum = 0;
        for (const auto& worktree : worktrees) {
            // A size below zero is no size at all: it adds nothing rather than hiding others.
            if (disposition(worktree.safety) != candidate || worktree.sizeBytes <= 0)
                continue;
            // On overflow the sum stays at the largest qint64 instead of wrapping, and later
            // additions keep it there.
            if (__builtin_add_overflow(sum, worktree.sizeBytes, &sum))
                sum = std::numeric_limits<qint64>::max();
        }
        if (sum >= 1)
            totals.append({candidate, sum});
    }
    // Largest first; stable_sort keeps the allCases order for equal sums.
    std::stable_sort(totals.begin(), totals.end(),
                     [](const DispositionTotal& a, const DispositionTotal& b) { return a.bytes > b.bytes; });
    return totals;
}

QList<DispositionRow> dispositionRows(const QList<DispositionTotal>& totals)
{
    // The sum is taken in doubles, so several saturated totals still add up.
    double total = 0;
    for (const auto& entry : totals)
        total += static_cast<double>(entry.bytes);
    // At least 1, so an empty list never divides by zero.
    total = std::max(total, 1.0);
    QList<DispositionRow> rows;
    for (const auto& entry : totals) {
        // Totals of 3 GB and 1 GB give fractions 0.75 and 0.25.
        const double fraction = static_cast<double>(entry.bytes) / total;
        // The accessible name uses the full ByteFormatting::string, while bytesText uses the
        // estimated form.
        rows.append({toRaw(entry.disposition), title(entry.disposition), symbolName(entry.disposition),
                     ByteFormatting::estimatedString(entry.bytes), ByteFormatting::percentString(fraction), fraction,
                     title(entry.disposition) + QStringLiteral(": ") + ByteFormatting::string(entry.bytes)});
    }
    return rows;
}

} // namespace OverviewFigures
