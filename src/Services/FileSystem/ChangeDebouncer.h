#pragma once

#include "Shared/Foundation/Clock.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// Gathers changed paths into batches: the first change of a batch starts its timer, later
// changes join the batch without restarting it, and once the settle interval has passed the
// whole set (each path once) goes to the flush callback, on a thread of the debouncer's own.
// Paths marked while a flush runs start the next batch at once, so a new flush may begin while
// the previous callback is still running.
//
// Destruction drops a batch that is still settling and waits for a running flush to return;
// the flush callback must not destroy the debouncer.
class ChangeDebouncer {
public:
    using FlushCallback = std::function<void(const QSet<QString>& paths)>;

    ChangeDebouncer(std::chrono::duration<double> settleInterval, FlushCallback flush,
                    std::shared_ptr<Clock> clock = SystemClock::shared());
    ~ChangeDebouncer();
    ChangeDebouncer(const ChangeDebouncer&) = delete;
    ChangeDebouncer& operator=(const ChangeDebouncer&) = delete;

    // Adds the paths to the current batch and makes sure it has a timer.
    void markDirty(const QStringList& paths);

    // When the last flush with paths began; the distant past before the first one.
    QDateTime lastFlush() const;
    bool hasPendingFlush() const;

    static QDateTime distantPast();

private:
    struct Task {
        std::jthread thread;
        bool finished = false;
    };

    void schedule();
    void performFlush();

    const std::chrono::milliseconds m_settleInterval;
    const FlushCallback m_flush;
    const std::shared_ptr<Clock> m_clock;

    mutable std::mutex m_mutex;
    QSet<QString> m_dirtyPaths;
    QDateTime m_lastFlush = distantPast();
    bool m_pendingFlush = false;
    std::list<Task> m_tasks; // every task whose thread has not been joined
};
