#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>

// Everything that reads "now" or sleeps goes through a clock, so tests can move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    // The current wall-clock time, in UTC.
    virtual QDateTime now() const = 0;
    // Sleeps for `duration`; returns false when `stop` was requested first.
    virtual bool sleep(std::chrono::milliseconds duration, std::stop_token stop) = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    bool sleep(std::chrono::milliseconds duration, std::stop_token stop) override;

    static std::shared_ptr<Clock> shared();
};

// A clock for tests: time stands still until advanced; sleepers wake when time passes their deadline.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()));

    QDateTime now() const override;
    bool sleep(std::chrono::milliseconds duration, std::stop_token stop) override;

    void advance(std::chrono::milliseconds duration);
    void set(const QDateTime& time);
    // The number of callers currently asleep, for tests that wait until a loop is parked.
    int sleeperCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    QDateTime m_now;
    int m_sleepers = 0;
};
