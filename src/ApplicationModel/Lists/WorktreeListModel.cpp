/*
 * Exposes each Worktree to QML. data() maps every role to a field, a derived value or a formatted
 * text, and absent optionals become QML nulls through QmlValue. roleNames() gives the names QML
 * binds to. setRows() passes the new list to the base class's applyRows, keyed by each worktree's
 * id().
 */
#include "ApplicationModel/Lists/WorktreeListModel.h"

#include "ApplicationModel/Values/QmlValue.h"
#include "ApplicationModel/Values/WorktreeValue.h"
#include "Shared/Formatting/ByteFormatting.h"

QVariant WorktreeListModel::data(const QModelIndex& index, int role) const
{
    // An invalid or child index returns an empty variant before any row is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Worktree& worktree = m_rows.at(index.row());
    switch (role) {
    // Qt's display role falls through to the path.
    case Qt::DisplayRole:
    case PathRole: return worktree.path;
    case IdRole: return worktree.id();
    case RepositoryNameRole: return worktree.repositoryName;
    case RepositoryRootRole: return worktree.repositoryRoot;
    case DisplayBranchRole: return worktree.displayBranch();
    case IsMainRole: return worktree.isMain;
    case IsLockedRole: return worktree.isLocked;
    case IsDetachedRole: return worktree.isDetached;
    case SizeBytesRole: return worktree.sizeBytes;
    case SizeTextRole: return ByteFormatting::estimatedString(worktree.sizeBytes);
    case SizeIsEstimatedRole: return worktree.sizeIsEstimated;
    // Enum roles are exposed as their raw value through toRaw, so QML compares plain numbers.
    case SafetyRole: return toRaw(worktree.safety);
    // Disposition and explanation are derived from the safety verdict on every call rather than
    // stored on the worktree.
    case DispositionRole: return toRaw(disposition(worktree.safety));
    case ExplanationRole: return explanation(worktree.safety);
    case IsPinnedRole: return worktree.isPinned;
    case IsActiveRole: return worktree.isActive;
    case ActivityReasonRole: return QmlValue::of(worktree.activityReason);
    case LastActivityRole: return QmlValue::of(worktree.lastActivity);
    case SourceRole: return toRaw(worktree.source);
    case InspectionErrorRole: return QmlValue::of(worktree.inspectionError);
    // The whole worktree, wrapped as a value type QML can pass around.
    case ValueRole: return QVariant::fromValue(WorktreeValue(worktree));
    default: return {};
    }
}

QHash<int, QByteArray> WorktreeListModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {PathRole, "path"},
        {RepositoryNameRole, "repositoryName"},
        {RepositoryRootRole, "repositoryRoot"},
        {DisplayBranchRole, "displayBranch"},
        {IsMainRole, "isMain"},
        {IsLockedRole, "isLocked"},
        {IsDetachedRole, "isDetached"},
        {SizeBytesRole, "sizeBytes"},
        {SizeTextRole, "sizeText"},
        {SizeIsEstimatedRole, "sizeIsEstimated"},
        {SafetyRole, "safety"},
        {DispositionRole, "disposition"},
        {ExplanationRole, "explanation"},
        {IsPinnedRole, "isPinned"},
        {IsActiveRole, "isActive"},
        {ActivityReasonRole, "activityReason"},
        {LastActivityRole, "lastActivity"},
        {SourceRole, "source"},
        {InspectionErrorRole, "inspectionError"},
        {ValueRole, "worktree"},
    };
}

bool WorktreeListModel::setRows(const QList<Worktree>& rows)
{
    // id() is the key applyRows uses to match old and new rows.
    return applyRows(m_rows, rows, [](const Worktree& worktree) { return worktree.id(); });
}
