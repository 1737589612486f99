#pragma once

#include "ApplicationModel/AppServices.h"

// The system's services over `settings`: the desktop's capacity figures, processes,
// notifications, autostart entry, windows and file manager.
AppServices systemAppServices(SettingsStore* settings);
