/*
 * Reads the capacity of the home volume on the service pool, records it in the history store in
 * the same job, and applies the result on the model's thread. A failed read logs and keeps only
 * the error text. The previous snapshot, history and incident stay as they were. A successful read
 * replaces them, clears the error and evaluates the incident again. The incident tracker is
 * changed as a value: each change copies m_incident, alters the copy and stores it back through
 * setIncident.
 */
#include "ApplicationModel/Areas/StorageModel.h"

#include "ApplicationModel/ChangeTest.h"
#include "ApplicationModel/PoolTask.h"
#include "Persistence/SettingsStore.h"
#include "Services/Storage/ThresholdRecommendationService.h"
#include "Shared/Logging/Log.h"

StorageModel::StorageModel(ModelServices& services, QObject* parent) : QObject(parent), m_services(services) {}

void StorageModel::setStorage(const std::optional<StorageSnapshot>& value)
{
    assignIfChanged(m_storage, value, this, &StorageModel::storageChanged);
}

void StorageModel::setIncident(const StorageIncidentTracker& value)
{
    assignIfChanged(m_incident, value, this, &StorageModel::incidentChanged);
}

void StorageModel::setStorageHistory(const std::vector<StorageHistorySample>& value)
{
    assignIfChanged(m_storageHistory, value, this, &StorageModel::storageHistoryChanged);
}

void StorageModel::setLastStorageError(const std::optional<QString>& value)
{
    assignIfChanged(m_lastStorageError, value, this, &StorageModel::lastStorageErrorChanged);
}

QFuture<void> StorageModel::refreshStorage()
{
    return PoolTask::run(m_services.servicePool, this,
                         [reader = m_services.capacityReader, history = m_services.historyStore, home = m_services.homePath()] {
                             Reading reading{reader->snapshot(home), {}};
                             // History is recorded only after a successful read. On failure it
                             // stays empty and applyReading never uses it.
                             if (reading.snapshot)
                                 reading.history = history->record(*reading.snapshot);
                             return reading;
                         })
        .then(this, [this](const Reading& reading) { applyReading(reading); });
}

void StorageModel::applyReading(const Reading& reading)
{
    // The last good snapshot and history stay shown; only lastStorageError changes.
    if (!reading.snapshot) {
        const QString text = reading.snapshot.error().description();
        qCCritical(Log::storage).noquote() << QStringLiteral("Capacity read failed: ") + text;
        setLastStorageError(text);
        return;
    }
    setStorage(*reading.snapshot);
    setStorageHistory(reading.history);
    setLastStorageError(std::nullopt);
    evaluateIncident(*reading.snapshot);
}

void StorageModel::evaluateIncident(const StorageSnapshot& snapshot)
{
    StorageIncidentTracker tracker = m_incident;
    // Thresholds are worked out from the current settings and this snapshot's total capacity on
    // every reading, so a changed setting applies at the next refresh.
    const auto level = tracker.evaluate(snapshot.availableCapacity, snapshot.totalCapacity,
                                        ThresholdRecommendationService::thresholdsInForce(m_services.settings->thresholdSettings(),
                                                                                          snapshot.totalCapacity),
                                        m_services.clock->now());
    setIncident(tracker);
    // The tracker is stored before incidentRaised, which is emitted only when evaluate returned a
    // level.
    if (level)
        emit incidentRaised(*level);
}

void StorageModel::snoozeIncident(qint64 hours)
{
    StorageIncidentTracker tracker = m_incident;
    // Example: hours = 2 snoozes until the clock's now plus 7200 seconds.
    tracker.snooze(m_services.clock->now().addSecs(hours * 3600));
    setIncident(tracker);
}

void StorageModel::ignoreCurrentIncident()
{
    StorageIncidentTracker tracker = m_incident;
    tracker.ignoreCurrentIncident();
    setIncident(tracker);
}
