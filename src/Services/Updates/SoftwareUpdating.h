#pragma once

#include <QDateTime>
#include <QObject>

#include <optional>

// The updater behind the update service: it fetches, verifies and presents updates, keeps the
// two automatic preferences and the date of its last check, and says whether a check is
// possible now. `canCheckForUpdatesChanged` may be emitted from any thread.
class SoftwareUpdating : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Turns on the updater's own scheduling; called at most once, and only when the build names
    // both the feed and the key that verifies what it serves.
    virtual void startUpdater() = 0;
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool enabled) = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;

signals:
    void canCheckForUpdatesChanged();
};
