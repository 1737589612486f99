/*
 * Starts and pauses background monitoring and records the user's choice in the settings. Starting
 * creates a LoopTask that sleeps the poll interval on the services' clock and then queues
 * storagePollDue onto this object's thread, so the signal is emitted there and not on the task's
 * thread. Pausing cancels and drops both tasks, asks for sizing to stop and stops the event
 * monitor but keeps it. The destructor's stopAll also drops the event monitor and the debouncer.
 */
#include "App/MonitoringModel.h"

#include "App/ChangeTest.h"
#include "Persistence/SettingsStore.h"

#include <QMetaObject>

MonitoringModel::MonitoringModel(ModelServices& services, QObject* parent) : QObject(parent), m_services(services) {}

MonitoringModel::~MonitoringModel()
{
    stopAll();
}

void MonitoringModel::setIsMonitoring(bool value)
{
    assignIfChanged(m_isMonitoring, value, this, &MonitoringModel::isMonitoringChanged);
}

void MonitoringModel::startMonitoring()
{
    // An existing monitor task means monitoring is already on, so a second start does nothing.
    if (m_monitorTask)
        return;
    setIsMonitoring(true);
    m_monitorTask = std::make_unique<LoopTask>([this, clock = m_services.clock](std::stop_token stop) {
        while (!stop.stop_requested()) {
            clock->sleep(capacityPollInterval, stop);
            QMetaObject::invokeMethod(this, &MonitoringModel::storagePollDue, Qt::QueuedConnection);
        }
    });
    startReconciliation();
    restartFileSystemWatching();
}

void MonitoringModel::pauseMonitoring()
{
    if (m_monitorTask)
        m_monitorTask->cancel();
    m_monitorTask.reset();
    if (m_reconcileTask)
        m_reconcileTask->cancel();
    m_reconcileTask.reset();
    emit sizingCancelRequested();
    if (m_eventMonitor)
        m_eventMonitor->stop();
    setIsMonitoring(false);
}

void MonitoringModel::toggleMonitoring()
{
    if (m_isMonitoring) {
        pauseMonitoring();
        // Only the toggle writes the setting; startMonitoring and pauseMonitoring called alone
        // leave the stored choice as it is.
        m_services.settings->setMonitoringEnabled(false);
    } else {
        m_services.settings->setMonitoringEnabled(true);
        startMonitoring();
    }
}

// Filled in with the reconciliation loop.
void MonitoringModel::startReconciliation() {}

// Filled in with the file-system watching.
void MonitoringModel::restartFileSystemWatching() {}

// Unlike pauseMonitoring, this leaves no event monitor or debouncer behind, so nothing remains
// that could call back into a destroyed model.
void MonitoringModel::stopAll()
{
    if (m_monitorTask)
        m_monitorTask->cancel();
    if (m_reconcileTask)
        m_reconcileTask->cancel();
    m_monitorTask.reset();
    m_reconcileTask.reset();
    if (m_eventMonitor)
        m_eventMonitor->stop();
    m_eventMonitor.reset();
    m_debouncer.reset();
}
