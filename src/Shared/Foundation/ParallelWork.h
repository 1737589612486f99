#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Runs `work(index)` for every index below `count` on up to `threads` threads (the calling one
// among them) and returns when all are done. Indices are handed out in order; each runs once.
// `work` must be safe to call from several threads at once and must not throw.
template <typename Work>
void runInParallel(std::size_t count, std::size_t threads, Work&& work)
{
    std::atomic<std::size_t> next{0};
    const auto drain = [&] {
        for (std::size_t index = next++; index < count; index = next++)
            work(index);
    };
    const std::size_t helpers = std::min(threads, count) > 1 ? std::min(threads, count) - 1 : 0;
    std::vector<std::jthread> pool;
    pool.reserve(helpers);
    for (std::size_t helper = 0; helper < helpers; ++helper)
        pool.emplace_back(drain);
    drain();
}

// The threads for work that waits on the disk or on child processes: the cores there are,
// never more than 8.
inline std::size_t parallelWorkThreads()
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}
