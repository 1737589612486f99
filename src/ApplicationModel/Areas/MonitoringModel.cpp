#include "ApplicationModel/Areas/MonitoringModel.h"

#include "ApplicationModel/ChangeTest.h"
#include "Persistence/SettingsStore.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {
// The settings set no upper bound; a century keeps the sleep's milliseconds far from overflow.
constexpr qint64 longestReconcileHours = 24 * 365 * 100;
} // namespace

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
    m_watching = false;
    setIsMonitoring(false);
    emit paused();
}

void MonitoringModel::toggleMonitoring()
{
    if (m_isMonitoring) {
        pauseMonitoring();
        m_services.settings->setMonitoringEnabled(false);
    } else {
        m_services.settings->setMonitoringEnabled(true);
        startMonitoring();
    }
}

void MonitoringModel::startReconciliation()
{
    if (m_reconcileTask)
        return;
    m_reconcileTask = std::make_unique<LoopTask>([this, clock = m_services.clock](std::stop_token stop) {
        while (!stop.stop_requested()) {
            const auto interval = reconcileInterval(stop);
            if (!interval)
                return;
            clock->sleep(*interval, stop);
            if (stop.stop_requested())
                return;
            QMetaObject::invokeMethod(this, [this] {
                // What the folders above the watched ones cannot show is caught up with here.
                if (m_eventMonitor && m_watching)
                    m_eventMonitor->checkRoots();
                emit reconciliationDue();
            }, Qt::QueuedConnection);
        }
    });
}

std::optional<std::chrono::hours> MonitoringModel::reconcileInterval(std::stop_token stop)
{
    // The setting belongs to the GUI thread: it is read there, and the loop waits for the answer
    // only as long as it is not stopped, so stopping the loop from the GUI thread never waits on it.
    struct Answer {
        std::mutex mutex;
        std::condition_variable_any answered;
        std::optional<qint64> hours;
    };
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(this, [this, answer] {
        const qint64 hours = std::clamp<qint64>(m_services.settings->reconcileIntervalHours(), 1, longestReconcileHours);
        {
            std::lock_guard lock(answer->mutex);
            answer->hours = hours;
        }
        answer->answered.notify_all();
    }, Qt::QueuedConnection);
    std::unique_lock lock(answer->mutex);
    if (!answer->answered.wait(lock, stop, [&] { return answer->hours.has_value(); }))
        return std::nullopt;
    return std::chrono::hours(*answer->hours);
}

void MonitoringModel::restartFileSystemWatching()
{
    if (m_eventMonitor)
        m_eventMonitor->stop();
    m_watching = false;
    QStringList paths;
    for (const WatchedFolder& folder : m_watchedFolders()) {
        if (folder.isEnabled)
            paths.append(folder.path);
    }
    if (paths.isEmpty() || !m_services.settings->monitoringEnabled())
        return;

    if (m_debouncer)
        m_replacedDebouncers.push_back(std::move(m_debouncer));
    // The flush runs on the debouncer's thread: it drops the changed paths' sizes and only posts
    // to the GUI thread, never waiting for it (the GUI thread joins this thread on teardown).
    m_debouncer = std::make_unique<ChangeDebouncer>(settleInterval,
        [scanner = m_services.scanner, model = QPointer<MonitoringModel>(this)](const QSet<QString>& changed) {
            for (const QString& path : changed)
                scanner->invalidate(path);
            if (model)
                QMetaObject::invokeMethod(model.data(), [model, changed] {
                    if (model)
                        emit model->pathsInvalidated(changed);
                }, Qt::QueuedConnection);
        },
        m_services.clock);
    // The monitor's callback only hands the paths to the debouncer.
    m_eventMonitor = std::make_unique<FSEventMonitor>(eventLatency,
        [debouncer = m_debouncer.get()](const QStringList& changed) { debouncer->markDirty(changed); });
    m_eventMonitor->start(paths);
    m_watching = true;
}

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
    m_watching = false;
    m_debouncer.reset();
    m_replacedDebouncers.clear();
}
