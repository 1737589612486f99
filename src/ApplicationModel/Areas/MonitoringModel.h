#pragma once

#include "ApplicationModel/LoopTask.h"
#include "ApplicationModel/ModelServices.h"
#include "Models/WatchedFolder.h"
#include "Services/FileSystem/ChangeDebouncer.h"
#include "Services/FileSystem/FSEventMonitor.h"

#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The background work that runs while monitoring is on: the capacity loop, the reconciliation
// loop and the file-system watching over the enabled watched folders, with their debouncer.
// Lives on the GUI thread; the loops and the event stream only post to it.
class MonitoringModel final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds capacityPollInterval{300};

    static constexpr std::chrono::seconds eventLatency{3};
    static constexpr std::chrono::seconds settleInterval{10};

    MonitoringModel(ModelServices& services, QObject* parent = nullptr);
    ~MonitoringModel() override;

    // Where the watching takes the watched folders from.
    void setWatchedFolders(std::function<QList<WatchedFolder>()> folders) { m_watchedFolders = std::move(folders); }
    bool isWatching() const { return m_watching; }

    bool isMonitoring() const { return m_isMonitoring; }
    void setIsMonitoring(bool value);
    bool hasMonitorTask() const { return m_monitorTask != nullptr; }
    bool hasReconcileTask() const { return m_reconcileTask != nullptr; }

    // Does nothing while the capacity loop runs; otherwise starts both loops and the watching.
    void startMonitoring();
    // Stops the loops, the worktree sizing and the event stream.
    void pauseMonitoring();
    void toggleMonitoring();
    // Watches the enabled watched folders while monitoring is allowed; else stops the stream.
    void restartFileSystemWatching();
    // Stops every loop, then the event stream, then the debouncer: the model's teardown.
    void stopAll();

signals:
    void isMonitoringChanged();
    // On the GUI thread, each time the capacity loop wakes.
    void storagePollDue();
    // On the GUI thread, each time the reconciliation loop wakes.
    void reconciliationDue();
    // On the GUI thread, with the paths of a flushed batch of file-system changes.
    void pathsInvalidated(const QSet<QString>& paths);
    // While pausing, after the loops were cancelled and before the event stream stops.
    void sizingCancelRequested();
    // Once paused: what waits for a later moment is dropped too.
    void paused();

private:
    void startReconciliation();
    // On the loop's thread: the reconcile interval as the GUI thread reads it now; nothing once
    // the loop is stopped.
    std::optional<std::chrono::hours> reconcileInterval(std::stop_token stop);

    ModelServices& m_services;
    bool m_isMonitoring = false;
    std::unique_ptr<LoopTask> m_monitorTask;
    std::unique_ptr<LoopTask> m_reconcileTask;
    std::unique_ptr<FSEventMonitor> m_eventMonitor;
    std::unique_ptr<ChangeDebouncer> m_debouncer;
    // Debouncers replaced while a batch may still be settling in them: it still flushes.
    std::vector<std::unique_ptr<ChangeDebouncer>> m_replacedDebouncers;
    std::function<QList<WatchedFolder>()> m_watchedFolders = [] { return QList<WatchedFolder>{}; };
    bool m_watching = false;
};
