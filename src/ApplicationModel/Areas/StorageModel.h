#pragma once

#include "ApplicationModel/ModelServices.h"
#include "Models/StorageHistorySample.h"
#include "Models/StorageSnapshot.h"
#include "Services/Storage/StorageIncidentTracker.h"

#include <QFuture>
#include <QObject>

#include <optional>
#include <vector>

// The storage area of the model: the latest capacity reading, the free-space history, the state
// of the storage incident and the last reading's failure. Lives on the GUI thread.
class StorageModel final : public QObject {
    Q_OBJECT

public:
    StorageModel(ModelServices& services, QObject* parent = nullptr);

    const std::optional<StorageSnapshot>& storage() const { return m_storage; }
    const StorageIncidentTracker& incident() const { return m_incident; }
    const std::vector<StorageHistorySample>& storageHistory() const { return m_storageHistory; }
    const std::optional<QString>& lastStorageError() const { return m_lastStorageError; }

    void setStorage(const std::optional<StorageSnapshot>& value);
    void setIncident(const StorageIncidentTracker& value);
    void setStorageHistory(const std::vector<StorageHistorySample>& value);
    void setLastStorageError(const std::optional<QString>& value);

    // Reads the home volume off the GUI thread; on success keeps the snapshot, records it in the
    // history and evaluates the incident; on failure keeps the error's text.
    QFuture<void> refreshStorage();
    void snoozeIncident(qint64 hours);
    void ignoreCurrentIncident();

signals:
    void storageChanged();
    void incidentChanged();
    void storageHistoryChanged();
    void lastStorageErrorChanged();
    // A level was reached that is worth a notification (posted by the notification area).
    void incidentRaised(StorageLevel level);

private:
    struct Reading {
        Result<StorageSnapshot> snapshot;
        std::vector<StorageHistorySample> history;
    };
    void applyReading(const Reading& reading);
    void evaluateIncident(const StorageSnapshot& snapshot);

    ModelServices& m_services;
    std::optional<StorageSnapshot> m_storage;
    StorageIncidentTracker m_incident;
    std::vector<StorageHistorySample> m_storageHistory;
    std::optional<QString> m_lastStorageError;
};
