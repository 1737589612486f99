#pragma once

#include "Services/Updates/UpdateChecking.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// What the menu bar and the preferences read of the updater, every member observable. The updater
// itself announces only `canCheckForUpdates`, so the facade reads every value again after each of
// its own calls, whenever the updater announces a change, and on `refresh()`, and notifies for
// each value that differs.
class UpdatesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application model owns the updater.")
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE setAutomaticallyChecksForUpdates
                   NOTIFY automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(bool automaticallyDownloadsUpdates READ automaticallyDownloadsUpdates WRITE setAutomaticallyDownloadsUpdates
                   NOTIFY automaticallyDownloadsUpdatesChanged)
    // A date, or null before the first check.
    Q_PROPERTY(QVariant lastUpdateCheckDate READ lastUpdateCheckDate NOTIFY lastUpdateCheckDateChanged)
    // Texts, or null.
    Q_PROPERTY(QVariant feedURL READ feedURL NOTIFY feedURLChanged)
    Q_PROPERTY(QVariant configurationProblem READ configurationProblem NOTIFY configurationProblemChanged)

public:
    explicit UpdatesModel(std::shared_ptr<UpdateChecking> updater, QObject* parent = nullptr);

    bool canCheckForUpdates() const { return m_state.canCheck; }
    bool automaticallyChecksForUpdates() const { return m_state.checksAutomatically; }
    bool automaticallyDownloadsUpdates() const { return m_state.downloadsAutomatically; }
    QVariant lastUpdateCheckDate() const;
    QVariant feedURL() const;
    QVariant configurationProblem() const;

    void setAutomaticallyChecksForUpdates(bool enabled);
    void setAutomaticallyDownloadsUpdates(bool enabled);
    Q_INVOKABLE void checkForUpdates();
    // Reads every value of the updater again.
    Q_INVOKABLE void refresh();

    UpdateChecking& updater() const { return *m_updater; }

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void automaticallyDownloadsUpdatesChanged();
    void lastUpdateCheckDateChanged();
    void feedURLChanged();
    void configurationProblemChanged();

private:
    struct State {
        bool canCheck = false;
        bool checksAutomatically = false;
        bool downloadsAutomatically = false;
        std::optional<QDateTime> lastCheck;
        std::optional<QString> feedURL;
        std::optional<QString> configurationProblem;
    };

    std::shared_ptr<UpdateChecking> m_updater;
    State m_state;
};
