#include "Shared/Logging/Log.h"

// Warnings and errors only, unless logging rules (QT_LOGGING_RULES) turn more on: each git
// command alone writes a debug line.
namespace Log {
Q_LOGGING_CATEGORY(app, "com.tallowmere.app.app", QtWarningMsg)
Q_LOGGING_CATEGORY(storage, "com.tallowmere.app.storage", QtWarningMsg)
Q_LOGGING_CATEGORY(scanner, "com.tallowmere.app.scanner", QtWarningMsg)
Q_LOGGING_CATEGORY(events, "com.tallowmere.app.fsevents", QtWarningMsg)
Q_LOGGING_CATEGORY(git, "com.tallowmere.app.git", QtWarningMsg)
Q_LOGGING_CATEGORY(github, "com.tallowmere.app.github", QtWarningMsg)
Q_LOGGING_CATEGORY(cleanup, "com.tallowmere.app.cleanup", QtWarningMsg)
Q_LOGGING_CATEGORY(notifications, "com.tallowmere.app.notifications", QtWarningMsg)
Q_LOGGING_CATEGORY(persistence, "com.tallowmere.app.persistence", QtWarningMsg)
} // namespace Log
