#pragma once

#include "Services/FileSystem/FileSystemEventMonitoring.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Watches whole folder trees with inotify on a thread of its own and hands the folders in which
// something changed to `onChange`, on that thread. The first change after a quiet spell is
// handed on at once; later ones are gathered and handed on together once `latency` has passed
// since the last delivery, each folder once. A watched root that is removed or moved away is
// reported itself; when the kernel's event queue overflows, every root is reported. A root that
// is a link is watched where it leads and reported under its own path; a root that is missing,
// or removed and made again, is watched again once it is there, and reported then.
//
// start() returns at once and the thread replaces the watches. stop() and destruction end the
// thread and wait for it, so the callback never runs once they have returned. The callback may
// call start() and stop(), but must not destroy the monitor.
class FSEventMonitor final : public FileSystemEventMonitoring {
public:
    using ChangeCallback = std::function<void(const QStringList& paths)>;

    FSEventMonitor(std::chrono::duration<double> latency, ChangeCallback onChange);
    ~FSEventMonitor() override;
    FSEventMonitor(const FSEventMonitor&) = delete;
    FSEventMonitor& operator=(const FSEventMonitor&) = delete;

    void start(const QStringList& paths) override;
    void stop() override;

    // Waits until the thread has acted on every start() made so far, so the caller knows the
    // watches are in place.
    void waitUntilIdle();
    // Resolves the roots afresh on the thread, for what the folders above them cannot show
    // (a link on the way to a root pointed elsewhere).
    void checkRoots();
    // Folders watched right now.
    int watchedFolderCount() const;

private:
    void run();
    void wake();

    const std::chrono::duration<double> m_latency;
    const ChangeCallback m_onChange;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<QStringList> m_requestedPaths; // the latest start() the thread has not taken yet
    quint64 m_requests = 0;
    quint64 m_handled = 0;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_checkRootsRequested = false;
    int m_watchedFolders = 0;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::thread::id m_threadId;
};
