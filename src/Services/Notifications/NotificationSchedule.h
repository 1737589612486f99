#pragma once

#include "Services/Notifications/NotificationRequestPayload.h"
#include "Shared/Foundation/Clock.h"

#include <QDateTime>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

// Notifications waiting for their delay to pass. One thread sleeps on the clock until the
// earliest is due and hands it to `post`; a request scheduled again under the same identifier
// replaces the waiting one.
class NotificationSchedule {
public:
    using Post = std::function<void(const NotificationRequestPayload&)>;

    NotificationSchedule(std::shared_ptr<Clock> clock, Post post);
    ~NotificationSchedule();
    NotificationSchedule(const NotificationSchedule&) = delete;
    NotificationSchedule& operator=(const NotificationSchedule&) = delete;

    void schedule(const NotificationRequestPayload& payload, std::chrono::milliseconds delay);
    // Drops the waiting requests with these identifiers; every one when the list is empty.
    void cancel(const QStringList& identifiers);
    // The identifiers still waiting, in the order they were scheduled.
    QStringList pendingIdentifiers() const;

private:
    struct Entry {
        NotificationRequestPayload payload;
        QDateTime due;
    };

    void run(std::stop_token stop);
    void wakeLocked();

    std::shared_ptr<Clock> m_clock;
    Post m_post;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::vector<Entry> m_entries;
    std::stop_source m_wake;
    std::jthread m_thread; // last: stopped and joined before the rest goes
};
