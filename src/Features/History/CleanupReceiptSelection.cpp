/*
 * Keeps the selected receipt in step with both the identifier and the source list. Each setter
 * stores its value, emits, then calls updateSelected. That method looks the identifier up among
 * the source's rows and emits selectedChanged only when the result differs.
 */
#include "Features/History/CleanupReceiptSelection.h"

void CleanupReceiptSelection::setSource(CleanupReceiptListModel* source)
{
    if (m_source == source)
        return;
    // The old list's connection is dropped first, so a replaced source no longer triggers lookups.
    disconnect(m_sourceConnection);
    m_source = source;
    if (source)
        m_sourceConnection = connect(source, &RowListModel::rowsChanged, this, &CleanupReceiptSelection::updateSelected);
    emit sourceChanged();
    updateSelected();
}

void CleanupReceiptSelection::setSelection(const QString& selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    emit selectionChanged();
    updateSelected();
}

CleanupReceiptDetailValue CleanupReceiptSelection::selected() const
{
    // With no match, the detail is built from a default receipt.
    return CleanupReceiptDetailValue(m_selected.value_or(CleanupReceipt{}));
}

void CleanupReceiptSelection::updateSelected()
{
    std::optional<CleanupReceipt> found;
    // Empty or malformed text parses to a null identifier, so the lookup is skipped and the detail
    // is cleared.
    const QUuid wanted = QUuid::fromString(m_selection);
    if (m_source && !wanted.isNull()) {
        for (const CleanupReceipt& receipt : m_source->rows()) {
            if (receipt.id == wanted) {
                found = receipt;
                break;
            }
        }
    }
    // Whole receipts are compared, so a changed receipt under the same identifier still emits.
    if (found == m_selected)
        return;
    m_selected = std::move(found);
    emit selectedChanged();
}
