#include "Shared/Logging/Log.h"

namespace Log {
Q_LOGGING_CATEGORY(app, "com.tallowmere.app.app")
Q_LOGGING_CATEGORY(storage, "com.tallowmere.app.storage")
Q_LOGGING_CATEGORY(scanner, "com.tallowmere.app.scanner")
Q_LOGGING_CATEGORY(events, "com.tallowmere.app.fsevents")
Q_LOGGING_CATEGORY(git, "com.tallowmere.app.git")
Q_LOGGING_CATEGORY(github, "com.tallowmere.app.github")
Q_LOGGING_CATEGORY(cleanup, "com.tallowmere.app.cleanup")
Q_LOGGING_CATEGORY(notifications, "com.tallowmere.app.notifications")
Q_LOGGING_CATEGORY(persistence, "com.tallowmere.app.persistence")
} // namespace Log
