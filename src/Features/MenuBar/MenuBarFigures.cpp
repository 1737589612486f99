/*
 * Turns the application model's storage, reclaimable estimate, attention count and largest folder
 * into the tray texts. refresh computes all of them into one Texts value and emits changed only
 * when that value differs from the last one. setModel reconnects the four change signals of the
 * model to refresh.
 */
#include "Features/MenuBar/MenuBarFigures.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/ScanNow.h"
#include "Shared/Formatting/ByteFormatting.h"

namespace {

// The placeholder shown while the model has no storage reading.
const QString noReading = QStringLiteral("—");

} // namespace

MenuBarFigures::MenuBarFigures(QObject* parent) : QObject(parent)
{
    // Refreshing here fills the texts before any model is set: "—", "free of —", a reclaimable
    // size of zero and an attention count of "0".
    refresh();
}

void MenuBarFigures::setModel(AppModel* model)
{
    if (m_app == model)
        return;
    // Removes every connection from the old model to this object before wiring the new one.
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = model;
    if (m_app) {
        for (const auto signal : {&AppModel::storageChanged, &AppModel::estimatedReclaimableBytesChanged,
                                  &AppModel::worktreesNeedingAttentionChanged, &AppModel::largestWatchedFolderChanged})
            connect(m_app, signal, this, &MenuBarFigures::refresh);
    }
    emit modelChanged();
    // Refreshes at once, so the texts match the new model without waiting for its signals.
    refresh();
}

void MenuBarFigures::refresh()
{
    Texts texts;
    const std::optional<StorageSnapshot> storage = m_app ? m_app->storage() : std::nullopt;
    texts.free = storage ? ByteFormatting::string(storage->availableCapacity) : noReading;
    texts.capacity = QStringLiteral("free of ") + (storage ? ByteFormatting::string(storage->totalCapacity) : noReading);
    texts.reclaimable = ByteFormatting::estimatedString(m_app ? m_app->estimatedReclaimableBytes() : 0);
    texts.attention = QString::number(m_app ? m_app->worktreesNeedingAttention().size() : 0);
    // Only a folder with a known size fills the name and size. Otherwise both stay empty, which
    // hides the row.
    if (const auto folder = m_app ? m_app->largestWatchedFolder() : std::nullopt; folder && folder->lastKnownSizeBytes) {
        texts.largestName = folder->displayName;
        texts.largestSize = ByteFormatting::estimatedString(*folder->lastKnownSizeBytes);
    }
    // One comparison covers all six texts, so a model signal that changes nothing shown emits
    // nothing.
    if (texts == m_texts)
        return;
    m_texts = std::move(texts);
    emit changed();
}

void MenuBarFigures::scanNow()
{
    // Without a model the call does nothing.
    if (m_app)
        ScanNow::start(*m_app);
}
