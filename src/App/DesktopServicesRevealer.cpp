/*
 * Forwards a reveal of one path to the registered desktop services as a one-item list; with none
 * registered, it only logs a warning.
 */
#include "App/DesktopServicesRevealer.h"

#include "App/DesktopServices.h"
#include "Shared/Logging/Log.h"

void DesktopServicesRevealer::reveal(const QString& path)
{
    if (DesktopServices* services = DesktopServices::instance()) {
        services->reveal({path});
        return;
    }
    qCWarning(Log::notifications) << "No desktop services to reveal" << path;
}
