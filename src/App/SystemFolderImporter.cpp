/*
 * Asks the desktop portal for folders to watch, and uses the fallback dialog when no portal
 * answers. The portal replies asynchronously, with one of three outcomes: chosen, dismissed or
 * unavailable. The first two are passed to `answerChosen` or `answerDismissed` with the same
 * request number; the third hands the shared `answer` closure to the fallback, so that its result
 * is reported the same way.
 */
#include "App/SystemFolderImporter.h"

#include "App/FolderDialogChooser.h"
#include "App/PortalFolderRequest.h"

#include <QPointer>

SystemFolderImporter::SystemFolderImporter(QObject* parent)
    : SystemFolderImporter(QDBusConnection::sessionBus(), &FolderDialogChooser::open, parent)
{
}

SystemFolderImporter::SystemFolderImporter(QDBusConnection bus, Fallback fallback, QObject* parent)
    : FolderImporter(parent), m_bus(std::move(bus)), m_fallback(std::move(fallback))
{
}

QString SystemFolderImporter::title()
{
    return QStringLiteral("Add folders to watch");
}

void SystemFolderImporter::present(int request)
{
    // Both callbacks run after `present` returns, so each checks this guard and drops the answer
    // if the importer has been destroyed by then.
    const QPointer<SystemFolderImporter> self(this);
    const auto answer = [self, request](std::optional<QStringList> paths) {
        if (!self)
            return;
        if (paths)
            self->answerChosen(request, *paths);
        else
            self->answerDismissed(request);
    };
    PortalFolderRequest::start(m_bus, title(), [self, answer](const PortalFolderRequest::Answer& portal) {
        if (!self)
            return;
        switch (portal.outcome) {
        case PortalFolderRequest::Outcome::chosen:
            answer(portal.paths);
            return;
        case PortalFolderRequest::Outcome::dismissed:
            answer(std::nullopt);
            return;
        case PortalFolderRequest::Outcome::unavailable:
            // The fallback gets the same closure, so its chosen list or cancel reaches the same
            // request number.
            self->m_fallback(title(), answer);
            return;
        }
    });
}
