/*
 * Adapts the app model for the main window's QML. The model's storage-level and storage changes
 * are forwarded as one storageStatusChanged, and the status strings are derived from the current
 * level, with normal used while there is no model. appear() numbers each call and may wait for a
 * worktree refresh before it decides on onboarding; a newer call makes older waiting decisions
 * drop out. startAndAppear() waits for the model's start-up to be ready before appearing.
 */
#include "Features/Root/RootViewState.h"

#include "ApplicationModel/AppModel.h"
#include "Models/StorageLevel.h"
#include "Shared/Formatting/ByteFormatting.h"

void RootViewState::setModel(AppModel* model)
{
    if (m_model == model)
        return;
    // Removes every connection from the old model to this object, so the old model no longer
    // drives storageStatusChanged.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        connect(m_model, &AppModel::storageLevelChanged, this, &RootViewState::storageStatusChanged);
        connect(m_model, &AppModel::storageChanged, this, &RootViewState::storageStatusChanged);
    }
    emit modelChanged();
    // Every storage property reads the model, so all of them may differ after a swap.
    emit storageStatusChanged();
}

bool RootViewState::showsStorageStatus() const
{
    return m_model && m_model->storageLevel() != StorageLevel::normal;
}

QString RootViewState::storageStatusLevel() const
{
    return toRaw(m_model ? m_model->storageLevel() : StorageLevel::normal);
}

QString RootViewState::storageStatusTitle() const
{
    return title(m_model ? m_model->storageLevel() : StorageLevel::normal);
}

QString RootViewState::storageStatusSymbol() const
{
    return symbolName(m_model ? m_model->storageLevel() : StorageLevel::normal);
}

QString RootViewState::storageStatusFreeText() const
{
    // No model, or a model without a reading, leaves the snapshot empty, and the amount becomes an
    // em dash.
    const auto& snapshot = m_model ? m_model->storage() : std::optional<StorageSnapshot>{};
    // A negative available capacity shows as 0 bytes.
    const QString amount = snapshot ? ByteFormatting::string(std::max<qint64>(0, snapshot->availableCapacity))
                                    : QStringLiteral("\u2014");
    return amount + QStringLiteral(" free");
}

void RootViewState::appear()
{
    if (!m_model)
        return;
    // Each call takes the next number. A decision still waiting from an earlier call then sees the
    // mismatch and does nothing.
    const int appearance = ++m_appearance;
    const auto decide = [this, appearance] {
        // Stops if a later appear() has started or the model is gone by the time the refresh ends.
        if (appearance != m_appearance || !m_model)
            return;
        setShowOnboarding(!m_model->settings()->hasCompletedOnboarding());
    };
    // The refresh with sizes runs only while folders are watched and no worktree is known. With
    // this object as context, the decision runs on this object's thread after the refresh future
    // finishes.
    if (!m_model->watchedFolders().isEmpty() && m_model->worktrees().isEmpty()) {
        (m_refreshWorktrees ? m_refreshWorktrees(true) : m_model->refreshWorktrees(true)).then(this, decide);
        return;
    }
    // Otherwise the decision is made at once.
    decide();
}

void RootViewState::startAndAppear()
{
    if (!m_model)
        return;
    // The integrations check goes on beside the appearance (the first refresh, the first-run sheet).
    m_model->beginStart().ready.then(this, [this] { appear(); });
}

void RootViewState::onboardingDismissed()
{
    setShowOnboarding(false);
}

void RootViewState::setShowOnboarding(bool value)
{
    if (m_showOnboarding == value)
        return;
    m_showOnboarding = value;
    emit showOnboardingChanged();
}
