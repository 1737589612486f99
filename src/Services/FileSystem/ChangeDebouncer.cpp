/*
 * Gathers dirty paths under one mutex and, for each batch, starts a thread that sleeps through the
 * settle interval on the injected clock and then hands the gathered set to the callback. schedule
 * and performFlush share m_pendingFlush: the first markDirty of a batch sets it and starts a task,
 * and performFlush clears it before taking the paths. Threads of finished tasks are joined by the
 * next markDirty or by the destructor.
 */
#include "Services/FileSystem/ChangeDebouncer.h"

#include <QTimeZone>

ChangeDebouncer::ChangeDebouncer(std::chrono::duration<double> settleInterval, FlushCallback flush,
                                 std::shared_ptr<Clock> clock)
    : m_settleInterval(std::chrono::round<std::chrono::milliseconds>(settleInterval))
    , m_flush(std::move(flush))
    , m_clock(std::move(clock))
{
}

ChangeDebouncer::~ChangeDebouncer()
{
    // Swapping list nodes keeps each Task at its address, so running threads still reach their own
    // Task; the threads are joined when this local list is destroyed, once the lock is released.
    std::list<Task> tasks;
    {
        std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
    }
    // A task still settling wakes and ends without flushing; a running flush is waited for.
    for (auto& task : tasks)
        task.thread.request_stop();
}

QDateTime ChangeDebouncer::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

void ChangeDebouncer::markDirty(const QStringList& paths)
{
    std::list<Task> finished;
    {
        std::lock_guard lock(m_mutex);
        for (const QString& path : paths)
            m_dirtyPaths.insert(path);
        schedule();
        for (auto task = m_tasks.begin(); task != m_tasks.end();) {
            const auto next = std::next(task);
            if (task->finished)
                finished.splice(finished.end(), m_tasks, task);
            task = next;
        }
    }
    // Joined outside the lock; these threads have already returned from everything they do.
}

void ChangeDebouncer::schedule()
{
    if (m_pendingFlush)
        return; // the batch already has its timer
    m_pendingFlush = true;
    Task& task = m_tasks.emplace_back();
    task.thread = std::jthread([this, &task](std::stop_token stop) {
        if (!m_clock->sleep(m_settleInterval, stop))
            return; // the debouncer is being destroyed
        performFlush();
        std::lock_guard lock(m_mutex);
        task.finished = true;
    });
}

void ChangeDebouncer::performFlush()
{
    QSet<QString> paths;
    {
        std::lock_guard lock(m_mutex);
        m_pendingFlush = false;
        // A batch with no paths, as after markDirty with an empty list, ends here: the callback is
        // not called and lastFlush does not move.
        if (m_dirtyPaths.isEmpty())
            return;
        paths.swap(m_dirtyPaths);
        m_lastFlush = m_clock->now();
    }
    if (m_flush)
        m_flush(paths);
}

QDateTime ChangeDebouncer::lastFlush() const
{
    std::lock_guard lock(m_mutex);
    return m_lastFlush;
}

bool ChangeDebouncer::hasPendingFlush() const
{
    std::lock_guard lock(m_mutex);
    return m_pendingFlush;
}
