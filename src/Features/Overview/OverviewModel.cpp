/*
 * Keeps the overview page's figures in step with the application model. setModel connects refresh
 * to each input signal, and refresh recomputes the cards through OverviewFigures and stores the
 * results. Each new result is compared with the one held, and that card's signal is sent only on a
 * change, so QML re-reads just the cards that moved. The getters turn the held structs into
 * QVariant maps and lists for QML. The project chart's lists come out in the reverse order of
 * chartRows.
 */
#include "Features/Overview/OverviewModel.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/ScanNow.h"

#include <algorithm>

using namespace OverviewFigures;

namespace {

// Sends `changed` only when the figures differ from those held.
template <class Value, class Signal> void assign(Value& held, Value value, OverviewModel* model, Signal changed)
{
    // Relies on the structs' defaulted operator==, so an unchanged card sends nothing.
    if (held == value)
        return;
    held = std::move(value);
    emit (model->*changed)();
}

} // namespace

OverviewModel::OverviewModel(QObject* parent) : QObject(parent)
{
    // Runs refresh before any model is set, so the cards hold their empty figures from the start.
    refresh();
}

void OverviewModel::setModel(AppModel* model)
{
    // Setting the same model again does nothing, so connections are never made twice.
    if (m_app == model)
        return;
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = model;
    if (m_app) {
        // Any of these signals recomputes everything, and assign keeps the unchanged cards quiet.
        for (const auto signal : {&AppModel::storageChanged, &AppModel::storageHistoryChanged, &AppModel::thresholdsChanged,
                                  &AppModel::freeSpaceDeltaChanged, &AppModel::freeSpaceSeriesChanged,
                                  &AppModel::projectedFullDateChanged, &AppModel::worktreesChanged,
                                  &AppModel::estimatedReclaimableBytesChanged, &AppModel::worktreesNeedingAttentionChanged,
                                  &AppModel::sizingProgressChanged})
            connect(m_app, signal, this, &OverviewModel::refresh);
    }
    emit modelChanged();
    // Recomputes at once, so the figures match the new model, or the empty figures when the model
    // is null.
    refresh();
}

void OverviewModel::refresh()
{
    // Without a model, the four cards below are set from empty inputs.
    if (!m_app) {
        assign(m_hero, OverviewFigures::hero(std::nullopt, 0, std::nullopt, std::nullopt, {}), this, &OverviewModel::heroChanged);
        assign(m_keyFigures, OverviewFigures::keyFigures({}, {}, 0, 0), this, &OverviewModel::keyFiguresChanged);
        assign(m_trend, OverviewFigures::trend({}, {}, std::nullopt, {}), this, &OverviewModel::trendChanged);
        assign(m_projects, OverviewFigures::projects({}, std::nullopt), this, &OverviewModel::projectsChanged);
        return;
    }
    // These values are read once because each of them feeds more than one card.
    const AppModel& app = *m_app;
    const StorageThresholdsValue thresholds = app.thresholdsValue();
    const qint64 reclaimable = app.estimatedReclaimableBytes();
    const std::optional<qint64> delta = app.freeSpaceDelta();
    const QList<ProjectUsage> projectList = app.projects();
    assign(m_hero,
           hero(app.storage(), reclaimable, delta, app.projectedFullDate(), thresholds),
           this, &OverviewModel::heroChanged);
    // The attention figure is the number of entries in the model's list.
    assign(m_keyFigures,
           OverviewFigures::keyFigures(app.worktrees(), projectList, reclaimable, static_cast<int>(app.worktreesNeedingAttention().size())),
           this, &OverviewModel::keyFiguresChanged);
    assign(m_trend, OverviewFigures::trend(app.storageHistory(), app.freeSpaceSeries(), delta, thresholds),
           this, &OverviewModel::trendChanged);
    assign(m_projects, OverviewFigures::projects(projectList, app.sizingProgress()), this, &OverviewModel::projectsChanged);
    assign(m_dispositionRows, OverviewFigures::dispositionRows(dispositionTotals(app.worktrees())), this, &OverviewModel::breakdownChanged);
}

void OverviewModel::scanNow()
{
    if (m_app)
        ScanNow::start(*m_app);
}

QVariantList OverviewModel::keyFigures() const
{
    QVariantList list;
    for (const auto& figure : m_keyFigures) {
        list.append(QVariantMap{{QStringLiteral("title"), figure.title},
                                {QStringLiteral("value"), figure.value},
                                {QStringLiteral("caption"), figure.caption},
                                {QStringLiteral("symbolName"), figure.symbolName}});
    }
    return list;
}

QDateTime OverviewModel::trendStart() const
{
    // x holds epoch milliseconds as a double, and an empty trend gives an invalid QDateTime.
    return m_trend.points.isEmpty() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(qint64(m_trend.points.first().x()));
}

QDateTime OverviewModel::trendEnd() const
{
    return m_trend.points.isEmpty() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(qint64(m_trend.points.last().x()));
}

QVariantList OverviewModel::trendTimeTicks() const
{
    QVariantList ticks;
    for (const auto& tick : m_trend.timeTicks)
        ticks.append(QVariantMap{{QStringLiteral("x"), tick.x}, {QStringLiteral("label"), tick.label}});
    return ticks;
}

QStringList OverviewModel::projectChartNames() const
{
    // Qt Charts draws axis labels as HTML: escaped, a name with tags reads as it is.
    QStringList names;
    // prepend reverses the chartRows order, because the chart's categories run from the bottom up.
    for (const auto& row : m_projects.chartRows)
        names.prepend(row.name.toHtmlEscaped());
    return names;
}

QVariantList OverviewModel::projectChartInUse() const
{
    QVariantList values;
    // Same reversed order as projectChartNames, so each value lines up with its name.
    for (const auto& row : m_projects.chartRows)
        values.prepend(row.inUse);
    return values;
}

QVariantList OverviewModel::projectChartReclaimable() const
{
    QVariantList values;
    for (const auto& row : m_projects.chartRows)
        values.prepend(row.reclaimable);
    return values;
}

QVariantList OverviewModel::projectRows() const
{
    QVariantList list;
    for (const auto& row : m_projects.listRows) {
        list.append(QVariantMap{{QStringLiteral("id"), row.id},
                                {QStringLiteral("name"), row.name},
                                {QStringLiteral("reclaimableText"), row.reclaimableText},
                                {QStringLiteral("totalText"), row.totalText}});
    }
    return list;
}

QVariantList OverviewModel::dispositionRows() const
{
    QVariantList list;
    for (const auto& row : m_dispositionRows) {
        list.append(QVariantMap{{QStringLiteral("disposition"), row.disposition},
                                {QStringLiteral("title"), row.title},
                                {QStringLiteral("symbolName"), row.symbolName},
                                {QStringLiteral("bytesText"), row.bytesText},
                                {QStringLiteral("shareText"), row.shareText},
                                {QStringLiteral("fraction"), row.fraction},
                                {QStringLiteral("accessibleName"), row.accessibleName}});
    }
    return list;
}
