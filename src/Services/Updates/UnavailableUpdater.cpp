/*
 * Stores the two automatic-update preferences in QSettings under the updater group, defaulting to
 * false. Each accessor opens a fresh QSettings with the application's default scope.
 */
#include "Services/Updates/UnavailableUpdater.h"

#include <QSettings>

namespace {
const QString checksKey = QStringLiteral("updater/automaticallyChecksForUpdates");
const QString downloadsKey = QStringLiteral("updater/automaticallyDownloadsUpdates");
} // namespace

bool UnavailableUpdater::automaticallyChecksForUpdates() const
{
    // Each read goes to the settings store, so a value written by another instance is seen here.
    return QSettings().value(checksKey, false).toBool();
}

void UnavailableUpdater::setAutomaticallyChecksForUpdates(bool enabled)
{
    QSettings().setValue(checksKey, enabled);
}

bool UnavailableUpdater::automaticallyDownloadsUpdates() const
{
    return QSettings().value(downloadsKey, false).toBool();
}

void UnavailableUpdater::setAutomaticallyDownloadsUpdates(bool enabled)
{
    QSettings().setValue(downloadsKey, enabled);
}
