/*
 * Holds delayed notifications in a list guarded by one mutex. A worker thread repeatedly picks the
 * earliest-due entry and posts it outside the lock once it is due, or else sleeps on the clock
 * until then. Every change to the list ends the current sleep through a fresh stop source, so the
 * worker reads the list again. Destruction stops the thread and wakes it the same way before the
 * jthread joins.
 */
#include "Services/Notifications/NotificationSchedule.h"

#include <algorithm>

NotificationSchedule::NotificationSchedule(std::shared_ptr<Clock> clock, Post post)
    : m_clock(std::move(clock))
    , m_post(std::move(post))
    , m_thread([this](std::stop_token stop) { run(stop); })
{
}

NotificationSchedule::~NotificationSchedule()
{
    // Stopping, then waking both the clock sleep and the condition wait, lets the worker leave
    // whichever wait it is in.
    m_thread.request_stop();
    {
        std::lock_guard lock(m_mutex);
        wakeLocked();
    }
    m_changed.notify_all();
}

void NotificationSchedule::schedule(const NotificationRequestPayload& payload, std::chrono::milliseconds delay)
{
    // The due time comes from the clock's now before locking; a delay of 0 is due at once.
    const QDateTime due = m_clock->now().addMSecs(delay.count());
    {
        std::lock_guard lock(m_mutex);
        // Rescheduling an identifier drops the waiting copy and appends the new one, so it moves
        // to the end of the order.
        std::erase_if(m_entries, [&](const Entry& entry) { return entry.payload.identifier == payload.identifier; });
        m_entries.push_back({payload, due});
        wakeLocked();
    }
    m_changed.notify_all();
}

void NotificationSchedule::cancel(const QStringList& identifiers)
{
    std::lock_guard lock(m_mutex);
    if (identifiers.isEmpty())
        m_entries.clear();
    else
        std::erase_if(m_entries, [&](const Entry& entry) { return identifiers.contains(entry.payload.identifier); });
    wakeLocked();
}

QStringList NotificationSchedule::pendingIdentifiers() const
{
    std::lock_guard lock(m_mutex);
    QStringList identifiers;
    for (const auto& entry : m_entries)
        identifiers.append(entry.payload.identifier);
    return identifiers;
}

void NotificationSchedule::wakeLocked()
{
    // The worker sleeps on a copy of this source, so stopping it ends that sleep, even one that
    // begins after the lock is released.
    m_wake.request_stop();
}

void NotificationSchedule::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        std::unique_lock lock(m_mutex);
        if (m_entries.empty()) {
            m_changed.wait(lock, stop, [&] { return !m_entries.empty(); });
            continue;
        }
        // The first of the earliest, so requests due together go out in the order scheduled.
        const auto earliest = std::min_element(m_entries.begin(), m_entries.end(),
            [](const Entry& a, const Entry& b) { return a.due < b.due; });
        const QDateTime now = m_clock->now();
        if (earliest->due <= now) {
            // Copied before the erase, since the entry goes with it, and posted after unlocking,
            // so post may call schedule or cancel without deadlock.
            const NotificationRequestPayload payload = earliest->payload;
            m_entries.erase(earliest);
            lock.unlock();
            m_post(payload);
            continue;
        }
        const auto wait = std::chrono::milliseconds(now.msecsTo(earliest->due));
        // A change of the schedule or the end of the thread cuts the sleep short.
        m_wake = std::stop_source();
        std::stop_source wake = m_wake;
        lock.unlock();
        // If the thread's stop was already requested, the callback runs at once and the sleep
        // below returns immediately.
        std::stop_callback endSleep(stop, [wake]() mutable { wake.request_stop(); });
        m_clock->sleep(wait, wake.get_token());
    }
}
