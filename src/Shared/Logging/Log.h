#pragma once

#include <QLoggingCategory>

// The diagnostic channels of the whole program, all under "com.tallowmere.app".
// Use them as categories: qCDebug(Log::git) << ...; debug and info messages are off unless logging
// rules turn them on ("com.tallowmere.app.*.debug=true").
namespace Log {
Q_DECLARE_LOGGING_CATEGORY(app)
Q_DECLARE_LOGGING_CATEGORY(storage)
Q_DECLARE_LOGGING_CATEGORY(scanner)
Q_DECLARE_LOGGING_CATEGORY(events)
Q_DECLARE_LOGGING_CATEGORY(git)
Q_DECLARE_LOGGING_CATEGORY(github)
Q_DECLARE_LOGGING_CATEGORY(cleanup)
Q_DECLARE_LOGGING_CATEGORY(notifications)
Q_DECLARE_LOGGING_CATEGORY(persistence)
} // namespace Log
