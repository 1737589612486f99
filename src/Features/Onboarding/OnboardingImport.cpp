#include "Features/Onboarding/OnboardingImport.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/StepSequence.h"

OnboardingImport::OnboardingImport(QObject* parent) : QObject(parent)
{
    if (AppModel* app = AppModel::instance()) {
        setCommands(app, [app](const QString& path) { return app->addWatchedFolder(path); },
                    [app](bool includeSizes) { return app->refreshWorktrees(includeSizes); });
    }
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
