#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

// How the application model and the views see the updater. Lives on the main thread.
class UpdateChecking : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    using QObject::QObject;

    virtual bool canCheckForUpdates() const = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool enabled) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool enabled) = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    virtual std::optional<QString> feedURLString() const = 0;
    // Why checking is not possible, for the user; absent when nothing is wrong.
    virtual std::optional<QString> configurationProblem() const = 0;
    // Starts a check whose progress and outcome the updater shows itself.
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged();
};
