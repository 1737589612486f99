/*
 * Keeps an add-folder command and a refresh command as functions, set from the model in setModel
 * or injected through setCommands, together with the object that owns their sequence. addFolders
 * builds one step per path and a final refresh with sizes, then hands them to StepSequence::run on
 * that object. With no context it returns a ready future and nothing runs.
 */
#include "Features/Onboarding/OnboardingImport.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/StepSequence.h"

void OnboardingImport::setModel(AppModel* model)
{
    if (m_model == model)
        return;
    m_model = model;
    if (model) {
        setCommands(model, [model](const QString& path) { return model->addWatchedFolder(path); },
                    [model](bool includeSizes) { return model->refreshWorktrees(includeSizes); });
    } else {
        setCommands(nullptr, {}, {});
    }
    emit modelChanged();
}

void OnboardingImport::setCommands(QObject* context, AddFolder add, RefreshWorktrees refresh)
{
    m_context = context;
    m_add = std::move(add);
    m_refresh = std::move(refresh);
}

QFuture<void> OnboardingImport::addFolders(const QStringList& paths)
{
    if (!m_context)
        return QtFuture::makeReadyFuture();
    QList<StepSequence::Step> steps;
    for (const QString& path : paths)
        steps.append([add = m_add, path] { return add(path); });
    steps.append([refresh = m_refresh] { return refresh(true); });
    // The model, not the sheet, carries the sequence: closing the sheet does not stop it.
    return StepSequence::run(m_context, std::move(steps));
}
