/*
 * A QML list model that flattens the source model's worktrees into header and worktree rows for
 * the worktrees screen. Any change of the source rows, grouping, filter or search runs rebuild,
 * which calls the static build and hands the old and new rows to applyRows keyed by Row::key, then
 * resolves the selection again. The selection is an id kept apart from the rows; updateSelected
 * looks it up in the source's whole list and emits selectedChanged only when the found worktree
 * differs. data answers every role for every row kind, returning empty values where a role does
 * not apply.
 */
#include "Features/Worktrees/WorktreeSectionListModel.h"

#include "Features/Worktrees/WorktreeListText.h"
#include "Features/Worktrees/WorktreeListing.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Formatting/DateFormatting.h"

namespace {

// The only grouping values stored; setGrouping turns anything else into "project".
const QString projectGrouping = QStringLiteral("project");
const QString safetyGrouping = QStringLiteral("safety");

// One {value, title} entry of a picker.
QVariantMap option(const QString& value, const QString& title)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("title"), title}};
}

} // namespace

// Prefixed by kind so header and worktree keys never collide; this is the identity rebuild passes
// to applyRows.
QString WorktreeSectionListModel::Row::key() const
{
    switch (kind) {
    case Kind::projectHeader: return QStringLiteral("project:") + project.id();
    case Kind::dispositionHeader: return QStringLiteral("disposition:") + toRaw(disposition);
    case Kind::worktree: return QStringLiteral("worktree:") + worktree.id();
    }
    // Reached only for a value outside the three kinds.
    return {};
}

WorktreeSectionListModel::WorktreeSectionListModel(QObject* parent) : RowListModel(parent) {}

QList<WorktreeSectionListModel::Row> WorktreeSectionListModel::build(const QList<Worktree>& worktrees,
                                                                     const QString& grouping,
                                                                     std::optional<SafetyDisposition> filter,
                                                                     const QString& search)
{
    // Filtering comes before grouping, so disposition headers appear only for dispositions among
    // the kept worktrees and their counts cover only those.
    const QList<Worktree> kept = WorktreeListing::filtered(worktrees, filter, search);
    QList<Row> rows;
    auto addWorktrees = [&rows](const QList<Worktree>& items) {
        for (const Worktree& worktree : items)
            rows.append(Row{Kind::worktree, worktree, {}, {}, 0});
    };
    // Any grouping other than "safety" groups by project.
    if (grouping == safetyGrouping) {
        for (const WorktreeListing::DispositionGroup& group : WorktreeListing::groupedByDisposition(kept)) {
            rows.append(Row{Kind::dispositionHeader, {}, {}, group.disposition, int(group.items.size())});
            addWorktrees(group.items);
        }
    } else {
        for (const ProjectUsage& project : WorktreeListing::groupedByProject(kept)) {
            rows.append(Row{Kind::projectHeader, {}, project, {}, project.worktreeCount()});
            addWorktrees(project.worktrees);
        }
    }
    return rows;
}

void WorktreeSectionListModel::rebuild()
{
    // Without a source the list is empty, so all rows are removed.
    const QList<Worktree> worktrees = m_source ? m_source->rows() : QList<Worktree>{};
    // An empty filter string is passed on as no filter.
    const QList<Row> next = build(worktrees, m_grouping, fromRaw<SafetyDisposition>(m_dispositionFilter), m_searchText);
    applyRows(m_rows, next, [](const Row& row) { return row.key(); });
    // Run after the rows, since a rebuild can follow a source change in which the selected
    // worktree vanished or changed.
    updateSelected();
}

QDateTime WorktreeSectionListModel::relativeNow() const
{
    // Falls back to the model's own now() when there is no source.
    return m_source ? m_source->now() : now();
}

void WorktreeSectionListModel::updateSelected()
{
    // Searches the source's whole list, not the filtered rows, and stops at the first matching id.
    std::optional<Worktree> found;
    if (m_source && !m_selection.isEmpty()) {
        for (const Worktree& worktree : m_source->rows()) {
            if (worktree.id() == m_selection) {
                found = worktree;
                break;
            }
        }
    }
    // Compares whole worktrees, so a change in the selected worktree's data also emits.
    if (found == m_selected)
        return;
    m_selected = std::move(found);
    emit selectedChanged();
}

void WorktreeSectionListModel::setSource(WorktreeListModel* source)
{
    if (m_source == source)
        return;
    // Old connections are dropped first so the previous source no longer triggers rebuilds.
    disconnect(m_sourceConnection);
    disconnect(m_timesConnection);
    m_source = source;
    if (source) {
        m_sourceConnection = connect(source, &RowListModel::rowsChanged, this, &WorktreeSectionListModel::rebuild);
        // After row times advance, selectedChanged is emitted again so the detail is rebuilt with
        // a fresh `now`.
        m_timesConnection = connect(source, &RowListModel::relativeTimesAdvanced, this, [this] {
            advanceRelativeTimes();
            if (m_selected)
                emit selectedChanged();
        });
    }
    emit sourceChanged();
    // Also resolves the selection against the new source.
    rebuild();
}

void WorktreeSectionListModel::setGrouping(const QString& grouping)
{
    // For example "Safety" (capitalised) is not "safety" and becomes "project".
    const QString value = grouping == safetyGrouping ? safetyGrouping : projectGrouping;
    if (m_grouping == value)
        return;
    m_grouping = value;
    emit groupingChanged();
    rebuild();
}

void WorktreeSectionListModel::setDispositionFilter(const QString& filter)
{
    // An unrecognised filter becomes empty, which means all.
    const QString value = fromRaw<SafetyDisposition>(filter) ? filter : QString();
    if (m_dispositionFilter == value)
        return;
    m_dispositionFilter = value;
    emit dispositionFilterChanged();
    rebuild();
}

void WorktreeSectionListModel::setSearchText(const QString& text)
{
    // Unchanged text emits nothing and does not rebuild.
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
    rebuild();
}

void WorktreeSectionListModel::setSelection(const QString& selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    emit selectionChanged();
    // A selection change leaves the rows as they are.
    updateSelected();
}

WorktreeDetailValue WorktreeSectionListModel::selected() const
{
    // With no match the detail is that of a default Worktree; hasSelected lets QML tell the two
    // apart.
    return WorktreeDetailValue(m_selected.value_or(Worktree{}), relativeNow());
}

std::optional<Worktree> WorktreeSectionListModel::selectedWorktree() const
{
    return m_selected;
}

QVariantList WorktreeSectionListModel::groupingOptions() const
{
    return {option(projectGrouping, QStringLiteral("Project")), option(safetyGrouping, QStringLiteral("Safety"))};
}

QVariantList WorktreeSectionListModel::filterOptions() const
{
    QVariantList options{option(QString(), QStringLiteral("All"))};
    // "All" comes first with an empty value, matching the empty filter.
    for (SafetyDisposition disposition : allCases<SafetyDisposition>())
        options.append(option(toRaw(disposition), title(disposition)));
    return options;
}

QVariant WorktreeSectionListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index, or one with a parent, yields an empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    const bool isWorktree = row.kind == Kind::worktree;
    const bool isProject = row.kind == Kind::projectHeader;
    const Worktree& worktree = row.worktree;
    const ProjectUsage& project = row.project;
    switch (role) {
    case KindRole:
        return isWorktree ? QStringLiteral("worktree") : isProject ? QStringLiteral("project") : QStringLiteral("disposition");
    case KeyRole: return row.key();
    case IdRole: return isWorktree ? worktree.id() : QString();
    case RepositoryNameRole: return isWorktree ? worktree.repositoryName : QString();
    case DisplayBranchRole: return isWorktree ? worktree.displayBranch() : QString();
    case IsPinnedRole: return isWorktree && worktree.isPinned;
    case SizeTextRole: return isWorktree ? ByteFormatting::estimatedString(worktree.sizeBytes) : QString();
    case DispositionRole:
        // A project header has no disposition; a disposition header reports its group.
        return isWorktree ? toRaw(::disposition(worktree.safety)) : isProject ? QString() : toRaw(row.disposition);
    case IsAgentRole: return isWorktree && worktree.source == WorktreeSource::claude;
    case PullRequestTextRole: return isWorktree ? WorktreeListText::pullRequest(worktree) : QString();
    case LastActivityTextRole: return isWorktree ? DateFormatting::relative(worktree.lastActivity, relativeNow()) : QString();
    case TitleRole:
        return isProject ? project.name : row.kind == Kind::dispositionHeader ? title(row.disposition) : QString();
    case TotalTextRole: return isProject ? ByteFormatting::estimatedString(project.totalBytes()) : QString();
    case CountTextRole:
        // Projects get a worded count, disposition headers a bare number from itemCount, worktree
        // rows nothing.
        return isProject ? WorktreeListText::worktreeCount(project.worktreeCount())
            : isWorktree ? QString() : QString::number(row.itemCount);
    case LinkedTextRole: return isProject ? WorktreeListText::linked(project.linkedWorktreeCount()) : QString();
    case ReclaimableTextRole: return isProject ? WorktreeListText::reclaimable(project.reclaimableBytes()) : QString();
    case AttentionTextRole: return isProject ? WorktreeListText::needAttention(project.needsAttentionCount()) : QString();
    case AccessibilityLabelRole:
        return isWorktree ? WorktreeListText::rowAccessibilityLabel(worktree)
            : isProject ? WorktreeListText::headerAccessibilityLabel(project)
                        : title(row.disposition) + QStringLiteral(", ") + QString::number(row.itemCount);
    default: return {};
    }
}

QHash<int, QByteArray> WorktreeSectionListModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {KeyRole, "key"},
        {IdRole, "worktreeID"},
        {RepositoryNameRole, "repositoryName"},
        {DisplayBranchRole, "displayBranch"},
        {IsPinnedRole, "isPinned"},
        {SizeTextRole, "sizeText"},
        {DispositionRole, "disposition"},
        {IsAgentRole, "isAgent"},
        {PullRequestTextRole, "pullRequestText"},
        {LastActivityTextRole, "lastActivityText"},
        {TitleRole, "title"},
        {TotalTextRole, "totalText"},
        {CountTextRole, "countText"},
        {LinkedTextRole, "linkedText"},
        {ReclaimableTextRole, "reclaimableText"},
        {AttentionTextRole, "attentionText"},
        {AccessibilityLabelRole, "accessibilityLabel"},
    };
}
