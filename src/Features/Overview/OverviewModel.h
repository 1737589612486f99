#pragma once

#include "Features/Overview/OverviewFigures.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class AppModel;

// What the overview page shows, derived from the application model whenever an input changes
// (the reading, the history, the thresholds, the worktrees, the sizing). Each block of the page
// has one signal, sent only when that block's figures really changed. Reads the model its view
// hands it; without one everything reads as empty.
class OverviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged REQUIRED)
    // The hero.
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY heroChanged)
    Q_PROPERTY(QString freeText READ freeText NOTIFY heroChanged)
    Q_PROPERTY(QString volumeLine READ volumeLine NOTIFY heroChanged)
    Q_PROPERTY(double usedFraction READ usedFraction NOTIFY heroChanged)
    Q_PROPERTY(double reclaimableFraction READ reclaimableFraction NOTIFY heroChanged)
    Q_PROPERTY(QString capacityAccessibilityValue READ capacityAccessibilityValue NOTIFY heroChanged)
    Q_PROPERTY(bool showsHeroTrend READ showsHeroTrend NOTIFY heroChanged)
    Q_PROPERTY(double heroTrendDelta READ heroTrendDelta NOTIFY heroChanged)
    Q_PROPERTY(QString forecast READ forecast NOTIFY heroChanged)
    Q_PROPERTY(QString warningLine READ warningLine NOTIFY heroChanged)
    Q_PROPERTY(QString criticalLine READ criticalLine NOTIFY heroChanged)

    // The key figures, each {title, value, caption, symbolName}.
    Q_PROPERTY(QVariantList keyFigures READ keyFigures NOTIFY keyFiguresChanged)

    // The free-space trend card.
    Q_PROPERTY(QString trendSubtitle READ trendSubtitle NOTIFY trendChanged)
    Q_PROPERTY(bool showsTrendChart READ showsTrendChart NOTIFY trendChanged)
    // x: milliseconds since the epoch, y: free GiB.
    Q_PROPERTY(QList<QPointF> trendPoints READ trendPoints NOTIFY trendChanged)
    Q_PROPERTY(int trendPointCount READ trendPointCount NOTIFY trendChanged)
    Q_PROPERTY(QDateTime trendStart READ trendStart NOTIFY trendChanged)
    Q_PROPERTY(QDateTime trendEnd READ trendEnd NOTIFY trendChanged)
    Q_PROPERTY(bool hasTrendDelta READ hasTrendDelta NOTIFY trendChanged)
    Q_PROPERTY(double trendDelta READ trendDelta NOTIFY trendChanged)
    Q_PROPERTY(double warningGib READ warningGib NOTIFY trendChanged)
    Q_PROPERTY(double criticalGib READ criticalGib NOTIFY trendChanged)
    Q_PROPERTY(bool showsWarningRule READ showsWarningRule NOTIFY trendChanged)
    Q_PROPERTY(bool showsCriticalRule READ showsCriticalRule NOTIFY trendChanged)
    Q_PROPERTY(double trendAxisMaximum READ trendAxisMaximum NOTIFY trendChanged)
    Q_PROPERTY(int trendAxisTickCount READ trendAxisTickCount NOTIFY trendChanged)
    Q_PROPERTY(QString trendAxisLabelFormat READ trendAxisLabelFormat NOTIFY trendChanged)
    // The time axis's ticks, each {x (milliseconds since the epoch), label}, oldest first.
    Q_PROPERTY(QVariantList trendTimeTicks READ trendTimeTicks NOTIFY trendChanged)
    Q_PROPERTY(QString trendAccessibilityValue READ trendAccessibilityValue NOTIFY trendChanged)

    // The projects card. The chart's lists run from the bottom row up (the largest project on top).
    Q_PROPERTY(bool hasProjects READ hasProjects NOTIFY projectsChanged)
    Q_PROPERTY(QStringList projectChartNames READ projectChartNames NOTIFY projectsChanged)
    Q_PROPERTY(QVariantList projectChartInUse READ projectChartInUse NOTIFY projectsChanged)
    Q_PROPERTY(QVariantList projectChartReclaimable READ projectChartReclaimable NOTIFY projectsChanged)
    // The unit of the byte axis and of the bars' values ("MB", "GB").
    Q_PROPERTY(QString projectAxisUnit READ projectAxisUnit NOTIFY projectsChanged)
    Q_PROPERTY(double projectAxisMaximum READ projectAxisMaximum NOTIFY projectsChanged)
    Q_PROPERTY(int projectAxisTickCount READ projectAxisTickCount NOTIFY projectsChanged)
    Q_PROPERTY(QString projectAxisLabelFormat READ projectAxisLabelFormat NOTIFY projectsChanged)
    Q_PROPERTY(int projectChartHeight READ projectChartHeight NOTIFY projectsChanged)
    // Each {id, name, reclaimableText, totalText}.
    Q_PROPERTY(QVariantList projectRows READ projectRows NOTIFY projectsChanged)
    Q_PROPERTY(QString sizingText READ sizingText NOTIFY projectsChanged)

    // The disposition breakdown, each {disposition, title, symbolName, bytesText, shareText,
    // fraction, accessibleName}.
    Q_PROPERTY(QVariantList dispositionRows READ dispositionRows NOTIFY breakdownChanged)

public:
    explicit OverviewModel(QObject* parent = nullptr);

    AppModel* model() const { return m_app; }
    void setModel(AppModel* model);

    // "Scan now": reads the storage, then scans every folder (cache bypassed), then refreshes the
    // worktrees with their sizes, each after the previous one has finished. Returns at once; the
    // sequence goes on when the page goes away.
    Q_INVOKABLE void scanNow();
    Q_INVOKABLE static int keyFigureColumns(double width) { return OverviewFigures::keyFigureColumns(width); }

    bool hasSnapshot() const { return m_hero.hasSnapshot; }
    QString freeText() const { return m_hero.freeText; }
    QString volumeLine() const { return m_hero.volumeLine; }
    double usedFraction() const { return m_hero.capacity.used; }
    double reclaimableFraction() const { return m_hero.capacity.reclaimable; }
    QString capacityAccessibilityValue() const { return m_hero.capacityAccessibilityValue; }
    bool showsHeroTrend() const { return m_hero.showsTrend; }
    double heroTrendDelta() const { return static_cast<double>(m_hero.trendDelta); }
    QString forecast() const { return m_hero.forecast; }
    QString warningLine() const { return m_hero.warningLine; }
    QString criticalLine() const { return m_hero.criticalLine; }

    QVariantList keyFigures() const;

    QString trendSubtitle() const { return m_trend.subtitle; }
    bool showsTrendChart() const { return m_trend.showsChart; }
    QList<QPointF> trendPoints() const { return m_trend.points; }
    int trendPointCount() const { return static_cast<int>(m_trend.points.size()); }
    QDateTime trendStart() const;
    QDateTime trendEnd() const;
    bool hasTrendDelta() const { return m_trend.dayDelta.has_value(); }
    double trendDelta() const { return static_cast<double>(m_trend.dayDelta.value_or(0)); }
    double warningGib() const { return m_trend.warningGib; }
    double criticalGib() const { return m_trend.criticalGib; }
    bool showsWarningRule() const { return m_trend.showsWarningRule; }
    bool showsCriticalRule() const { return m_trend.showsCriticalRule; }
    double trendAxisMaximum() const { return m_trend.axisMaximum; }
    int trendAxisTickCount() const { return m_trend.axisTicks.count; }
    QString trendAxisLabelFormat() const { return m_trend.axisTicks.labelFormat; }
    QVariantList trendTimeTicks() const;
    QString trendAccessibilityValue() const { return m_trend.accessibilityValue; }

    bool hasProjects() const { return !m_projects.isEmpty; }
    QStringList projectChartNames() const;
    QVariantList projectChartInUse() const;
    QVariantList projectChartReclaimable() const;
    QString projectAxisUnit() const { return m_projects.axisUnit; }
    double projectAxisMaximum() const { return m_projects.axisMaximum; }
    int projectAxisTickCount() const { return m_projects.axisTicks.count; }
    QString projectAxisLabelFormat() const { return m_projects.axisTicks.labelFormat; }
    int projectChartHeight() const { return m_projects.chartHeight; }
    QVariantList projectRows() const;
    QString sizingText() const { return m_projects.sizingText; }

    QVariantList dispositionRows() const;

signals:
    void modelChanged();
    void heroChanged();
    void keyFiguresChanged();
    void trendChanged();
    void projectsChanged();
    void breakdownChanged();

private:
    void refresh();

    QPointer<AppModel> m_app;
    OverviewFigures::Hero m_hero;
    QList<OverviewFigures::KeyFigure> m_keyFigures;
    OverviewFigures::Trend m_trend;
    OverviewFigures::Projects m_projects;
    QList<OverviewFigures::DispositionRow> m_dispositionRows;
};
