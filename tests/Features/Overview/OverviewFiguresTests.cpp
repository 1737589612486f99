/*
 * Pins down the pure functions in OverviewFigures, which turn storage readings, history samples
 * and worktree lists into display values. These cover capacity fractions, hero text, key-figure
 * cards, chart axes and ticks, time-axis ticks, byte units, project charts and disposition totals.
 * The helpers stamp every reading with a fixed UTC time, so expectations never depend on the
 * clock. Most tests are tables of cases, each carrying its name or input into the failure message.
 */
#include "Features/Overview/OverviewFigures.h"

#include "Models/WorktreeSafety.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Support/SampleWorktree.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace OverviewFigures;
using enum WorktreeSafety;

// A binary gibibyte. The project charts divide by 1e9 instead, because they use decimal units.
constexpr qint64 GiB = qint64(1) << 30;

// measuredAt is fixed at midnight UTC, so nothing here depends on when the test runs.
StorageSnapshot snapshot(qint64 available, qint64 total, const QString& volume = QStringLiteral("Data"))
{
    StorageSnapshot made;
    made.volumeName = volume;
    made.availableCapacity = available;
    made.totalCapacity = total;
    made.measuredAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    return made;
}

// Samples are placed a whole number of minutes after the same fixed start, each with a total of
// 500 GiB.
StorageHistorySample sample(int minute, qint64 available)
{
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    return {start.addSecs(minute * 60), available, 500 * GiB};
}

struct FractionCase {
    const char* name;
    qint64 total;
    qint64 available;
    qint64 reclaimable;
    double used;
    double reclaimableFraction;
};

TEST(OverviewFigures, CapacityFractions)
{
    // used is (total - available) / total and the reclaimable share is min(reclaimable, available)
    // / total. For example, 1000, 100, 900 gives 900/1000 = 0.9 used and min(900, 100)/1000 = 0.1
    // reclaimable. A negative available gives (1000 + 100)/1000 = 1.1 used and min(0, -100)/1000 =
    // -0.1 reclaimable.
    const FractionCase cases[] = {
        {"plain", 1000, 400, 100, 0.6, 0.1},
        {"no capacity reads as full", 0, 0, 50, 1.0, 0.0},
        {"reclaimable capped at free space", 1000, 100, 900, 0.9, 0.1},
        {"negative available keeps its sign", 1000, -100, 0, 1.1, -0.1},
        {"nothing reclaimable", 1000, 1000, 0, 0.0, 0.0},
    };
    for (const auto& testCase : cases) {
        const auto fractions = capacityFractions(testCase.total, testCase.available, testCase.reclaimable);
        EXPECT_NEAR(fractions.used, testCase.used, 1e-12) << testCase.name;
        EXPECT_NEAR(fractions.reclaimable, testCase.reclaimableFraction, 1e-12) << testCase.name;
    }
}

TEST(OverviewFigures, HeroWithoutAReading)
{
    // With no snapshot, the figures fall back to a dash placeholder, but the two thresholds are
    // still written out.
    const auto shown = hero(std::nullopt, 5 * GiB, std::nullopt, std::nullopt, StorageThresholdsValue({20 * GiB, 5 * GiB}, false));
    EXPECT_FALSE(shown.hasSnapshot);
    EXPECT_EQ(shown.freeText, QStringLiteral("\u2014"));
    EXPECT_EQ(shown.volumeLine, QStringLiteral("of \u2014 on this volume"));
    EXPECT_FALSE(shown.showsTrend);
    EXPECT_TRUE(shown.forecast.isEmpty());
    EXPECT_EQ(shown.warningLine, "Warn below " + ByteFormatting::string(20 * GiB));
    EXPECT_EQ(shown.criticalLine, "Critical below " + ByteFormatting::string(5 * GiB));
}

TEST(OverviewFigures, HeroWithAReading)
{
    const QDateTime full(QDate(2026, 3, 14), QTime(12, 0), QTimeZone::utc());
    // Negative free space on a zero-sized volume is shown as 0 bytes and as a full bar, matching
    // the rule that no capacity reads as full. A known full date produces a forecast that names
    // its year.
    const auto shown = hero(snapshot(-5, 0, "/home"), 0, -3 * GiB, full, {});
    EXPECT_TRUE(shown.hasSnapshot);
    EXPECT_EQ(shown.freeText, ByteFormatting::string(0));
    EXPECT_EQ(shown.volumeLine, "of " + ByteFormatting::string(0) + " on /home");
    EXPECT_EQ(shown.capacityAccessibilityValue, ByteFormatting::percentString(1.0));
    EXPECT_TRUE(shown.showsTrend);
    EXPECT_EQ(shown.trendDelta, -3 * GiB);
    EXPECT_TRUE(shown.forecast.startsWith("At this rate, full around "));
    EXPECT_TRUE(shown.forecast.contains("2026"));
}

TEST(OverviewFigures, HeroShowsNoChipForAnUnchangedDay)
{
    // A day delta of exactly zero hides the chip, while a change of one byte shows it.
    EXPECT_FALSE(hero(snapshot(1, 2), 0, qint64(0), std::nullopt, {}).showsTrend);
    EXPECT_TRUE(hero(snapshot(1, 2), 0, qint64(1), std::nullopt, {}).showsTrend);
}

TEST(OverviewFigures, KeyFiguresWithNothingKnown)
{
    // With nothing known, all four cards still appear, each with a title, value, caption and
    // symbol name.
    const auto figures = keyFigures({}, {}, 0, 0);
    ASSERT_EQ(figures.size(), 4);
    EXPECT_EQ(figures[0], (KeyFigure{"Reclaimable", ByteFormatting::estimatedString(0), "across 0 worktrees", "sparkles"}));
    EXPECT_EQ(figures[1], (KeyFigure{"Projects", "0", "none discovered", "shippingbox"}));
    EXPECT_EQ(figures[2], (KeyFigure{"Worktrees", "0", "0 linked", "arrow.triangle.branch"}));
    EXPECT_EQ(figures[3], (KeyFigure{"Need attention", "0", "unsaved or unclear work", "exclamationmark.bubble"}));
}

TEST(OverviewFigures, KeyFiguresCountWorktreesAndNameTheLargestProject)
{
    const QList<Worktree> worktrees{
        sampleWorktree("/src/app", "main", 10, mainWorktree, true),
        sampleWorktree("/src/app", "a", 4000, cleanMerged),
        sampleWorktree("/src/app", "b", 20, remotelyPreserved, false, true),
        sampleWorktree("/src/lib", "c", 7, dirtyTrackedChanges),
    };
    // 4020 is the sum of the sizes of "a" and "b". Four worktrees include one main, which leaves 3
    // linked. The last argument becomes the need-attention value directly.
    const auto figures = keyFigures(worktrees, ProjectUsage::rollUp(worktrees), 4020, 1);
    EXPECT_EQ(figures[0].value, ByteFormatting::estimatedString(4020));
    // The pinned worktree counts here, as it does in the reclaimable total.
    EXPECT_EQ(figures[0].caption, "across 2 worktrees");
    EXPECT_EQ(figures[1].value, "2");
    EXPECT_EQ(figures[1].caption, "largest: app");
    EXPECT_EQ(figures[2].value, "4");
    EXPECT_EQ(figures[2].caption, "3 linked");
    EXPECT_EQ(figures[3].value, "1");
}

TEST(OverviewFigures, KeyFiguresWriteLargeCountsWithoutGrouping)
{
    QList<Worktree> worktrees;
    for (int i = 0; i < 1200; ++i)
        worktrees.append(sampleWorktree("/src/app", QString::number(i), 1, activeOrLocked));
    EXPECT_EQ(keyFigures(worktrees, {}, 0, 0)[2].value, "1200");
}

TEST(OverviewFigures, KeyFigureColumns)
{
    // The boundaries at 392, 594 and 796 are 202 apart. The result never drops below one, and a
    // width that is NaN or infinite also gets one column.
    const std::pair<double, int> cases[] = {
        {0, 1}, {-40, 1}, {189, 1}, {391, 1}, {392, 2}, {593, 2}, {594, 3}, {796, 4}, {1200, 6},
        {std::numeric_limits<double>::quiet_NaN(), 1}, {std::numeric_limits<double>::infinity(), 1},
    };
    for (const auto& [width, columns] : cases)
        EXPECT_EQ(keyFigureColumns(width), columns) << width;
}

TEST(OverviewFigures, NiceAxisMaximum)
{
    // Rounds up to the next 1, 2, 2.5 or 5 times a power of ten, so 2.2 becomes 2.5, 3 becomes 5,
    // 11 becomes 20 and 260 becomes 500. Anything at or below 1 becomes 1.
    const std::pair<double, double> cases[] = {
        {0, 1}, {-3, 1}, {0.4, 1}, {1.5, 2}, {2.2, 2.5}, {3, 5}, {10, 10}, {11, 20}, {240, 250}, {260, 500},
    };
    for (const auto& [value, maximum] : cases)
        EXPECT_DOUBLE_EQ(niceAxisMaximum(value), maximum) << value;
}

TEST(OverviewFigures, NiceAxisTicksStepRoundlyWithTheDecimalsTheStepNeeds)
{
    // The count is maximum / step + 1, and the format carries as many decimals as the step needs.
    // For example, 2 is split into steps of 0.5 for 5 ticks, and 0.2 into steps of 0.05 for 5
    // ticks with two decimals.
    const std::tuple<double, int, QString> cases[] = {
        {1, 6, "%.1f"}, {2, 5, "%.1f"}, {2.5, 6, "%.1f"}, {5, 6, "%.0f"}, {10, 6, "%.0f"},
        {20, 5, "%.0f"}, {50, 6, "%.0f"}, {250, 6, "%.0f"}, {0.5, 6, "%.1f"}, {0.2, 5, "%.2f"},
    };
    for (const auto& [maximum, count, format] : cases) {
        const AxisTicks ticks = niceAxisTicks(maximum);
        EXPECT_EQ(ticks.count, count) << maximum;
        EXPECT_EQ(ticks.labelFormat, format) << maximum;
    }
}

TEST(OverviewFigures, TrendSubtitleReadsTheHistoryAndTheChartItsWindow)
{
    const std::vector<StorageHistorySample> history{sample(0, 10 * GiB), sample(1, 11 * GiB)};
    struct Case {
        const char* name;
        std::vector<StorageHistorySample> history;
        std::vector<StorageHistorySample> series;
        bool subtitle;
        bool chart;
    };
    // The subtitle follows the full history, which needs at least two samples. The chart follows
    // only the windowed series, so a history whose samples all fall outside the window keeps the
    // subtitle but has no chart.
    const Case cases[] = {
        {"empty", {}, {}, false, false},
        {"one sample", {history[0]}, {history[0]}, false, false},
        {"two samples, both out of the window", history, {}, true, false},
        {"two samples in the window", history, history, true, true},
    };
    for (const auto& testCase : cases) {
        const auto shown = trend(testCase.history, testCase.series, std::nullopt, {});
        EXPECT_EQ(shown.subtitle.isEmpty(), !testCase.subtitle) << testCase.name;
        if (testCase.subtitle) {
            EXPECT_EQ(shown.subtitle, "Sampled while Tallowmere is running");
        }
        EXPECT_EQ(shown.showsChart, testCase.chart) << testCase.name;
    }
}

TEST(OverviewFigures, TrendPointsAreGibibytesAndTheAxisHoldsTheRules)
{
    // Half a GiB and one extra byte test that points are exact fractions of a GiB, not rounded.
    // The x values are milliseconds since the epoch, so 30 minutes is 1,800,000 ms apart.
    const std::vector<StorageHistorySample> series{sample(0, 3 * GiB / 2), sample(30, 40 * GiB + 1)};
    // The axis must reach the 60 GiB warning line even though the data peak at 40 GiB.
    const auto shown = trend(series, series, qint64(0), StorageThresholdsValue({60 * GiB, 10 * GiB}, true));
    ASSERT_EQ(shown.points.size(), 2);
    EXPECT_DOUBLE_EQ(shown.points[0].y(), 1.5);
    EXPECT_DOUBLE_EQ(shown.points[1].y(), 40.0 + 1.0 / double(GiB));
    EXPECT_DOUBLE_EQ(shown.points[1].x() - shown.points[0].x(), 30 * 60 * 1000.0);
    EXPECT_DOUBLE_EQ(shown.warningGib, 60);
    EXPECT_DOUBLE_EQ(shown.criticalGib, 10);
    EXPECT_GE(shown.axisMaximum, 60);
    // The header's chip shows an unchanged day too.
    EXPECT_EQ(shown.dayDelta, qint64(0));
}

QDateTime utc(int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), QTimeZone::utc());
}

// Formats in the default locale, the same one the code under test is expected to use for hour
// labels.
QString shortTime(int hour, int minute = 0)
{
    return QLocale().toString(QTime(hour, minute), QLocale::ShortFormat);
}

QStringList labelsOf(const QList<TimeTick>& ticks)
{
    QStringList labels;
    for (const auto& tick : ticks)
        labels.append(tick.label);
    return labels;
}

TEST(OverviewFigures, TimeTicksFallOnWholeDaysOrHoursWithoutRepeatsOrGaps)
{
    const QTimeZone zone = QTimeZone::utc();
    struct Case {
        const char* name;
        QDateTime start;
        QDateTime end;
        QStringList labels;
        // The first tick and the spacing of all ticks, in minutes.
        QDateTime first;
        int spacingMinutes;
    };
    // Ticks start at the first whole step at or after the start, and both ends count when they
    // land on a step. So midnight to midnight yields 8 days, and 9:10 to 9:40 yields 7 marks. In
    // the twenty-hour case, the label 0 is the next day's midnight.
    const Case cases[] = {
        {"a week from mid-morning", utc(12, 8, 10), utc(12, 15, 10),
         {"Dec 9", "Dec 10", "Dec 11", "Dec 12", "Dec 13", "Dec 14", "Dec 15"}, utc(12, 9, 0), 24 * 60},
        {"a week from midnight to midnight", utc(12, 8, 0), utc(12, 15, 0),
         {"Dec 8", "Dec 9", "Dec 10", "Dec 11", "Dec 12", "Dec 13", "Dec 14", "Dec 15"}, utc(12, 8, 0), 24 * 60},
        {"a month, every fourth day", utc(11, 15, 12), utc(12, 15, 12),
         {"Nov 16", "Nov 20", "Nov 24", "Nov 28", "Dec 2", "Dec 6", "Dec 10", "Dec 14"}, utc(11, 16, 0), 4 * 24 * 60},
        {"six hours, hourly", utc(12, 15, 9, 10), utc(12, 15, 15, 10),
         {shortTime(10), shortTime(11), shortTime(12), shortTime(13), shortTime(14), shortTime(15)}, utc(12, 15, 10), 60},
        {"twenty hours, every third hour", utc(12, 15, 4, 30), utc(12, 16, 0, 30),
         {shortTime(6), shortTime(9), shortTime(12), shortTime(15), shortTime(18), shortTime(21), shortTime(0)},
         utc(12, 15, 6), 180},
        {"half an hour, every five minutes", utc(12, 15, 9, 10), utc(12, 15, 9, 40),
         {shortTime(9, 10), shortTime(9, 15), shortTime(9, 20), shortTime(9, 25), shortTime(9, 30), shortTime(9, 35),
          shortTime(9, 40)},
         utc(12, 15, 9, 10), 5},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QList<TimeTick> ticks = timeTicks(testCase.start, testCase.end, zone);
        EXPECT_EQ(labelsOf(ticks), testCase.labels);
        ASSERT_FALSE(ticks.isEmpty());
        EXPECT_EQ(ticks.first().x, double(testCase.first.toMSecsSinceEpoch()));
        for (qsizetype i = 1; i < ticks.size(); ++i)
            EXPECT_EQ(ticks[i].x - ticks[i - 1].x, testCase.spacingMinutes * 60'000.0) << i;
    }
    // A reversed range, or one with an invalid start, yields no ticks at all.
    EXPECT_TRUE(timeTicks(utc(12, 15, 10), utc(12, 15, 9), zone).isEmpty());
    EXPECT_TRUE(timeTicks(QDateTime(), utc(12, 15, 9), zone).isEmpty());
}

TEST(OverviewFigures, TimeTicksKeepToLocalMidnightsAcrossAChangeOfTheClock)
{
    // Berlin sets its clocks forward on March 29, 2026: that day has 23 hours.
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // In the Berlin zone, the ticks around March 29 are 23 hours apart instead of 24. That is why
    // this checks the local time of each tick rather than a fixed spacing.
    const QList<TimeTick> ticks = timeTicks(QDateTime(QDate(2026, 3, 25), QTime(12, 0), berlin),
                                            QDateTime(QDate(2026, 4, 1), QTime(12, 0), berlin), berlin);
    EXPECT_EQ(labelsOf(ticks), (QStringList{"Mar 26", "Mar 27", "Mar 28", "Mar 29", "Mar 30", "Mar 31", "Apr 1"}));
    for (const auto& tick : ticks)
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(tick.x)).toTimeZone(berlin).time(), QTime(0, 0)) << tick.label.toStdString();
}

TEST(OverviewFigures, ByteUnitIsTheLargestDecimalUnitTheCountReaches)
{
    // Units are decimal. Anything below 1e6, including 0, stays in KB, and exactly 1e6 switches to
    // MB. NaN falls back to KB, and 9e18 still reads as PB.
    const std::pair<double, const char*> cases[] = {
        {0, "KB"}, {999, "KB"}, {1e3, "KB"}, {999'999, "KB"}, {1e6, "MB"}, {13.7e6, "MB"}, {2.5e9, "GB"},
        {3e12, "TB"}, {9e18, "PB"}, {std::numeric_limits<double>::quiet_NaN(), "KB"},
    };
    for (const auto& [bytes, unit] : cases)
        EXPECT_EQ(byteUnitFor(bytes).name, unit) << bytes;
    // bytes is the divisor for the chosen unit: 13.7e6 bytes reads as 13.7 MB.
    EXPECT_EQ(byteUnitFor(13.7e6).bytes, 1e6);
}

TEST(OverviewFigures, ProjectsOfAFewMegabytesGetAMegabyteAxis)
{
    const QList<Worktree> worktrees{
        sampleWorktree("/src/site", "main", 13'700'000, mainWorktree, true),
        sampleWorktree("/src/tool", "main", 4'000'000, mainWorktree, true),
    };
    // The largest bar, 13.7 MB, picks MB for the axis, and 13.7 rounds up to a maximum of 20 with
    // steps of 5.
    const auto shown = projects(ProjectUsage::rollUp(worktrees), std::nullopt);
    EXPECT_EQ(shown.axisUnit, "MB");
    ASSERT_EQ(shown.chartRows.size(), 2);
    EXPECT_DOUBLE_EQ(shown.chartRows[0].inUse, 13.7);
    EXPECT_DOUBLE_EQ(shown.chartRows[1].inUse, 4);
    EXPECT_DOUBLE_EQ(shown.axisMaximum, 20);
    EXPECT_EQ(shown.axisTicks, (AxisTicks{5, "%.0f"}));
}

TEST(OverviewFigures, TrendAccessibilityValue)
{
    EXPECT_EQ(trendAccessibilityValue({}), "No data");
    EXPECT_EQ(trendAccessibilityValue({sample(0, 5 * GiB), sample(1, 7), sample(2, -4)}),
              "From " + ByteFormatting::string(5 * GiB) + " to " + ByteFormatting::string(0) + " free.");
}

QList<ProjectUsage> projectsNamed(const QStringList& names)
{
    QList<Worktree> worktrees;
    // Each project is one GiB smaller than the one before, so the order of the names is also their
    // order by size.
    qint64 size = 1000 * GiB;
    for (const auto& name : names) {
        worktrees.append(sampleWorktree("/src/" + name, "main", size, mainWorktree, true));
        size -= GiB;
    }
    return ProjectUsage::rollUp(worktrees);
}

TEST(OverviewFigures, ProjectsChartTheEightLargestAndListTheFiveLargest)
{
    // With nine projects, the chart keeps "a" through "h" and the list keeps "a" through "e". When
    // nothing is being measured, the sizing text is empty.
    const auto shown = projects(projectsNamed({"a", "b", "c", "d", "e", "f", "g", "h", "i"}), std::nullopt);
    EXPECT_FALSE(shown.isEmpty);
    ASSERT_EQ(shown.chartRows.size(), 8);
    EXPECT_EQ(shown.chartRows.first().name, "a");
    EXPECT_EQ(shown.chartRows.last().name, "h");
    EXPECT_EQ(shown.chartHeight, 224);
    ASSERT_EQ(shown.listRows.size(), 5);
    EXPECT_EQ(shown.listRows.last().name, "e");
    EXPECT_TRUE(shown.sizingText.isEmpty());
}

TEST(OverviewFigures, ProjectChartHeight)
{
    // The heights fit 28 points per row with a floor of 150: five rows would take only 140, and
    // six take 168.
    const std::pair<int, int> cases[] = {{0, 150}, {1, 150}, {5, 150}, {6, 168}, {7, 196}, {8, 224}};
    for (const auto& [count, height] : cases)
        EXPECT_EQ(projectChartHeight(count), height) << count;
    EXPECT_EQ(projects(projectsNamed({"a", "b", "c"}), std::nullopt).chartHeight, 150);
    EXPECT_EQ(projects(projectsNamed({"a", "b", "c", "d", "e", "f"}), std::nullopt).chartHeight, 168);
}

TEST(OverviewFigures, ProjectsLeaveMainAndPinnedOutOfReclaimable)
{
    const QList<Worktree> worktrees{
        sampleWorktree("/src/app", "main", 10 * GiB, cleanDisposable, true),
        sampleWorktree("/src/app", "pinned", 4 * GiB, cleanMerged, false, true),
        sampleWorktree("/src/app", "done", 2 * GiB, remotelyPreserved),
        sampleWorktree("/src/lib", "main", GiB, mainWorktree, true),
    };
    // The app project totals 16 GiB. Its main and pinned worktrees, 10 + 4 = 14 GiB, chart as in
    // use, and only "done", at 2 GiB, counts as reclaimable. The lib project has nothing
    // reclaimable, so its text stays empty.
    const auto shown = projects(ProjectUsage::rollUp(worktrees), std::nullopt);
    ASSERT_EQ(shown.chartRows.size(), 2);
    // Decimal gigabytes, the unit of the largest bar.
    EXPECT_EQ(shown.axisUnit, "GB");
    EXPECT_EQ(shown.chartRows[0], (ProjectChartRow{"app", double(14 * GiB) / 1e9, double(2 * GiB) / 1e9}));
    EXPECT_EQ(shown.chartRows[1], (ProjectChartRow{"lib", double(GiB) / 1e9, 0}));
    EXPECT_EQ(shown.listRows[0].reclaimableText, ByteFormatting::estimatedString(2 * GiB) + " reclaimable");
    EXPECT_EQ(shown.listRows[0].totalText, ByteFormatting::estimatedString(16 * GiB));
    EXPECT_TRUE(shown.listRows[1].reclaimableText.isEmpty());
}

TEST(OverviewFigures, ProjectsOfTheSameNameShareAChartRowButNotAListRow)
{
    const QList<Worktree> worktrees{
        sampleWorktree("/work/app", "main", 5 * GiB, mainWorktree, true),
        sampleWorktree("/src/tool", "main", 4 * GiB, mainWorktree, true),
        sampleWorktree("/src/app", "main", 3 * GiB, mainWorktree, true),
        sampleWorktree("/src/app", "old", GiB, cleanMerged),
    };
    // The two projects named "app" merge into one chart row, with in-use 5 + 3 = 8 GiB and 1 GiB
    // reclaimable, while chartedProjects still counts three projects. Their list rows stay
    // separate with distinct ids. The axis must cover the stacked 9 GiB.
    const auto shown = projects(ProjectUsage::rollUp(worktrees), std::nullopt);
    ASSERT_EQ(shown.chartRows.size(), 2);
    EXPECT_EQ(shown.chartRows[0], (ProjectChartRow{"app", double(8 * GiB) / 1e9, double(GiB) / 1e9}));
    EXPECT_EQ(shown.chartRows[1], (ProjectChartRow{"tool", double(4 * GiB) / 1e9, 0}));
    EXPECT_EQ(shown.chartedProjects, 3);
    ASSERT_EQ(shown.listRows.size(), 3);
    EXPECT_EQ(shown.listRows[0].name, "app");
    EXPECT_EQ(shown.listRows[1].name, "app");
    EXPECT_EQ(shown.listRows[2].name, "tool");
    EXPECT_NE(shown.listRows[0].id, shown.listRows[1].id);
    EXPECT_GE(shown.axisMaximum, 9);
}

TEST(OverviewFigures, ProjectsWithoutAnyAndWhileSizing)
{
    // The progress text is measured/total with no digit grouping, even at 1000.
    const auto shown = projects({}, SizingProgress{3, 12});
    EXPECT_TRUE(shown.isEmpty);
    EXPECT_TRUE(shown.chartRows.isEmpty());
    EXPECT_TRUE(shown.listRows.isEmpty());
    EXPECT_EQ(shown.sizingText, "measuring 3/12");
    EXPECT_EQ(projects({}, SizingProgress{1000, 2500}).sizingText, "measuring 1000/2500");
}

TEST(OverviewFigures, DispositionTotals)
{
    struct Case {
        const char* name;
        QList<Worktree> worktrees;
        QList<DispositionTotal> totals;
    };
    using D = SafetyDisposition;
    // Worktrees sized zero or below add nothing, and a disposition with nothing left is left out.
    // Rows come largest first. The main worktree counts as cannotClean, while the pinned "a"
    // counts under its own safety, giving safeToClean 20 + 10 GiB. A sum that would pass the
    // qint64 maximum stays at that maximum.
    const Case cases[] = {
        {"no worktrees", {}, {}},
        {"sizes of zero", {sampleWorktree("/r", "a", 0), sampleWorktree("/r", "b", 0, manualReview)}, {}},
        {"largest first, main and pinned counted",
         {sampleWorktree("/r", "main", 10 * GiB, mainWorktree, true),
          sampleWorktree("/r", "a", 10 * GiB, cleanMerged, false, true),
          sampleWorktree("/r", "b", 20 * GiB, cleanDisposable), sampleWorktree("/r", "c", 5 * GiB, manualReview)},
         {{D::safeToClean, 30 * GiB}, {D::cannotClean, 10 * GiB}, {D::needsReview, 5 * GiB}}},
        {"a negative size adds nothing",
         {sampleWorktree("/r", "a", -8, cleanMerged), sampleWorktree("/r", "b", 0, cleanMerged),
          sampleWorktree("/r", "c", 1, manualReview), sampleWorktree("/r", "d", 5, activeOrLocked),
          sampleWorktree("/r", "e", -9, activeOrLocked)},
         {{D::inUse, 5}, {D::needsReview, 1}}},
        {"a sum past the 64-bit range stays at its largest",
         {sampleWorktree("/r", "a", std::numeric_limits<qint64>::max(), cleanMerged),
          sampleWorktree("/r", "b", 5, cleanMerged)},
         {{D::safeToClean, std::numeric_limits<qint64>::max()}}},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(dispositionTotals(testCase.worktrees), testCase.totals) << testCase.name;
}

TEST(OverviewFigures, DispositionRowsShareTheTotal)
{
    // Each fraction is the row's bytes over the sum of all rows, so 30 / (30 + 10) = 0.75. The
    // disposition field carries the enum name as text, and the byte text is prefixed with "~".
    const auto rows = dispositionRows(dispositionTotals(
        {sampleWorktree("/r", "a", 30 * GiB, cleanMerged), sampleWorktree("/r", "b", 10 * GiB, manualReview)}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].disposition, "safeToClean");
    EXPECT_EQ(rows[0].title, title(SafetyDisposition::safeToClean));
    EXPECT_EQ(rows[0].symbolName, symbolName(SafetyDisposition::safeToClean));
    EXPECT_DOUBLE_EQ(rows[0].fraction, 0.75);
    EXPECT_EQ(rows[0].shareText, ByteFormatting::percentString(0.75));
    EXPECT_EQ(rows[0].bytesText, "~" + ByteFormatting::string(30 * GiB));
    EXPECT_EQ(rows[0].accessibleName, title(SafetyDisposition::safeToClean) + ": " + ByteFormatting::string(30 * GiB));
    EXPECT_EQ(rows[1].disposition, "needsReview");
    EXPECT_DOUBLE_EQ(rows[1].fraction, 0.25);

    // A single row takes the whole share, 1.0.
    const auto single = dispositionRows({{SafetyDisposition::inUse, 1}});
    ASSERT_EQ(single.size(), 1);
    EXPECT_DOUBLE_EQ(single[0].fraction, 1.0);
    EXPECT_EQ(single[0].shareText, ByteFormatting::percentString(1.0));
}

} // namespace
