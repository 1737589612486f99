/*
 * Serves each cleanup candidate to views as named roles, turning sizes, dates and optional values
 * into values a view can show, and keeps a map of removal errors beside the rows. New rows go
 * through the base class's applyRows keyed by the candidate identifier, so the same identifiers in
 * the same order update rows in place. The error map is replaced on its own, and only its role is
 * announced as changed.
 */
#include "ApplicationModel/Lists/CleanupCandidateListModel.h"

#include "ApplicationModel/Lists/DeveloperFileRowText.h"
#include "ApplicationModel/Values/QmlValue.h"
#include "Shared/Formatting/ByteFormatting.h"

QVariant CleanupCandidateListModel::data(const QModelIndex& index, int role) const
{
    // checkIndex turns away indexes that are out of range or have a parent, so m_rows.at below
    // never reads outside the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CleanupCandidate& candidate = m_rows.at(index.row());
    switch (role) {
    // The display role falls through to the title.
    case Qt::DisplayRole:
    case TitleRole: return candidate.title;
    case IdRole: return candidate.id();
    case PathRole: return candidate.path;
    case ProviderIDRole: return candidate.providerID;
    case WhatItIsRole: return candidate.whatItIs;
    case WhySafeRole: return candidate.whySafe;
    case RebuiltByRole: return QmlValue::of(candidate.rebuiltBy);
    case SizeBytesRole: return candidate.sizeBytes;
    case SizeTextRole: return ByteFormatting::estimatedString(candidate.sizeBytes);
    case ModifiedAtRole: return QmlValue::of(candidate.modifiedAt);
    case RemovalIsRecoverableRole: return candidate.removalIsRecoverable;
    // Errors are looked up by identifier rather than by row, so an error stays with its candidate
    // when rows move; a candidate without an entry passes std::nullopt, not an empty string.
    case RemovalErrorRole: return QmlValue::of(m_removalErrors.contains(candidate.id()) ? std::optional<QString>(m_removalErrors.value(candidate.id())) : std::nullopt);
    case FolderPathRole: return DeveloperFileRowText::folder(candidate);
    // Measured from the list's clock, read afresh on every call; the header lists this role among
    // the relative-time roles, so advanceRelativeTimes announces it again.
    case RebuiltByLineRole: return DeveloperFileRowText::rebuiltBy(candidate, now());
    case AccessibilityLabelRole: return DeveloperFileRowText::accessibilityLabel(candidate);
    default: return {};
    }
}

QHash<int, QByteArray> CleanupCandidateListModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {PathRole, "path"},
        {ProviderIDRole, "providerID"},
        {TitleRole, "title"},
        {WhatItIsRole, "whatItIs"},
        {WhySafeRole, "whySafe"},
        {RebuiltByRole, "rebuiltBy"},
        {SizeBytesRole, "sizeBytes"},
        {SizeTextRole, "sizeText"},
        {ModifiedAtRole, "modifiedAt"},
        {RemovalIsRecoverableRole, "removalIsRecoverable"},
        {RemovalErrorRole, "removalError"},
        {FolderPathRole, "folderPath"},
        {RebuiltByLineRole, "rebuiltByLine"},
        {AccessibilityLabelRole, "accessibilityLabel"},
    };
}

bool CleanupCandidateListModel::setRows(const QList<CleanupCandidate>& rows)
{
    // Keyed by the candidate identifier: a sizing that changes only sizeBytes keeps the keys and
    // updates rows in place.
    return applyRows(m_rows, rows, [](const CleanupCandidate& candidate) { return candidate.id(); });
}

void CleanupCandidateListModel::setRemovalErrors(const QHash<QString, QString>& errors)
{
    // An equal map returns at once and emits nothing.
    if (errors == m_removalErrors)
        return;
    m_removalErrors = errors;
    // With no rows, index(-1) would not be a valid index, so nothing is announced; otherwise every
    // row is announced, for the error role only.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {RemovalErrorRole});
}

QString CleanupCandidateListModel::idAt(int row) const
{
    // Returns an empty string outside the list, for example for idAt(-1) or idAt(count()).
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id() : QString();
}
