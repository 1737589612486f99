/*
 * Gives real and hand-driven time behind one interface. SystemClock reads the system's UTC time
 * and sleeps on a private condition variable. ManualClock keeps a time that moves only through
 * advance or set, and each of these wakes its sleepers so they recheck their deadlines.
 */
#include "Shared/Foundation/Clock.h"

#include <QTimeZone>

bool SystemClock::sleep(std::chrono::milliseconds duration, std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // The predicate is always false, so the wait ends only by timeout or by stop; the result is
    // true only when no stop was requested.
    return !woken.wait_for(lock, stop, duration, [] { return false; }) && !stop.stop_requested();
}

std::shared_ptr<Clock> SystemClock::shared()
{
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

ManualClock::ManualClock(QDateTime start) : m_now(start.toUTC()) {}

QDateTime ManualClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

bool ManualClock::sleep(std::chrono::milliseconds duration, std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    // The deadline is fixed from the manual time at entry: starting at 00:00:00, sleep(500ms)
    // waits until advance or set brings the time to 00:00:00.500 or later.
    const QDateTime deadline = m_now.addMSecs(duration.count());
    ++m_sleepers;
    m_changed.notify_all();
    const bool reached = m_changed.wait(lock, stop, [&] { return m_now >= deadline; });
    --m_sleepers;
    return reached;
}

void ManualClock::advance(std::chrono::milliseconds duration)
{
    {
        std::lock_guard lock(m_mutex);
        m_now = m_now.addMSecs(duration.count());
    }
    m_changed.notify_all();
}

void ManualClock::set(const QDateTime& time)
{
    {
        std::lock_guard lock(m_mutex);
        m_now = time.toUTC();
    }
    m_changed.notify_all();
}

int ManualClock::sleeperCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sleepers;
}
