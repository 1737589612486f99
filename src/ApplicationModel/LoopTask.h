#pragma once

#include <functional>
#include <stop_token>
#include <thread>

// A long-running loop of the model (the monitoring, reconciliation and sizing loops) on a thread
// of its own, so a loop that sleeps for hours never holds a thread of the service pool. The
// handle's presence is the loop's "running" state. Destroying the handle stops the loop and
// waits for it: a loop's body sleeps on the clock with the token and only posts to the GUI
// thread, so it never waits for the thread that destroys it.
class LoopTask {
public:
    explicit LoopTask(std::function<void(std::stop_token)> body) : m_thread(std::move(body)) {}
    LoopTask(const LoopTask&) = delete;
    LoopTask& operator=(const LoopTask&) = delete;

    void cancel() { m_thread.request_stop(); }
    bool isCancelled() const { return m_thread.get_stop_token().stop_requested(); }

private:
    std::jthread m_thread;
};
