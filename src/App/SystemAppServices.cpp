/*
 * Builds the bundle of system-backed services for the running program. It stores the settings
 * pointer as given and makes each other service a new shared instance, so every call yields its
 * own separate set.
 */
#include "App/SystemAppServices.h"

#include "App/DesktopServicesRevealer.h"
#include "App/MainWindowActivator.h"
#include "Services/Notifications/SystemNotificationService.h"
#include "Services/Permissions/LaunchAtLoginService.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Services/Storage/SystemVolumeCapacityReader.h"

AppServices systemAppServices(SettingsStore* settings)
{
    AppServices services;
    services.settings = settings;
    services.capacityReader = std::make_shared<SystemVolumeCapacityReader>();
    services.processRunner = std::make_shared<SystemProcessRunner>();
    services.notifications = std::make_shared<SystemNotificationService>();
    services.launchAtLogin = std::make_shared<LaunchAtLoginService>();
    services.applicationActivator = std::make_shared<MainWindowActivator>();
    services.fileRevealer = std::make_shared<DesktopServicesRevealer>();
    return services;
}
