#pragma once

#include "Persistence/JsonFileStore.h"
#include "Services/Notifications/ApplicationActivating.h"
#include "Services/Notifications/FileRevealing.h"
#include "Services/Notifications/NotificationDelivering.h"
#include "Services/Permissions/LaunchAtLoginManaging.h"
#include "Services/Process/ExecutableLocator.h"
#include "Services/Process/ProcessRunning.h"
#include "Services/Storage/VolumeCapacityReading.h"
#include "Services/Updates/UpdateChecking.h"
#include "Shared/Foundation/Clock.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NotificationCenterDelegate;
class SettingsStore;

// Everything the application model is given rather than makes: the settings, the system
// services, the clock, and where things are looked for. The shell builds it over the system's own
// services (systemAppServices); tests build it from doubles, temporary folders and a manual clock.
struct AppServices {
    // Lives on the GUI thread and outlives the model.
    SettingsStore* settings = nullptr;
    std::shared_ptr<VolumeCapacityReading> capacityReader;
    std::shared_ptr<ProcessRunning> processRunner;
    std::shared_ptr<NotificationDelivering> notifications;
    std::shared_ptr<LaunchAtLoginManaging> launchAtLogin;
    // Absent: the model makes its own UpdateService.
    std::shared_ptr<UpdateChecking> updates;

    std::shared_ptr<Clock> clock = SystemClock::shared();
    // The folder of the JSON stores and the Recovery Vault; absent: the application's folder.
    std::optional<QString> dataDirectory;
    // Whether start-up finishes the cleanups an earlier process left cut short: only for the one
    // instance that holds the application folder's lock, never beside another running instance.
    bool recoversInterruptedCleanups = true;
    // Where git and gh are looked for besides the user's overrides.
    ExecutableLocator::SearchLocations executableLocations = ExecutableLocator::standardLocations();
    // The home folder whose volume is read and whose DerivedData is offered; absent: the user's.
    std::optional<QString> homeFolder;

    // What the notification buttons do outside the model.
    std::shared_ptr<ApplicationActivating> applicationActivator;
    std::shared_ptr<FileRevealing> fileRevealer;
    // Makes the delegate the one of the notification center; absent: the process's desktop center.
    std::function<void(const std::shared_ptr<NotificationCenterDelegate>&)> attachNotificationDelegate;
};
