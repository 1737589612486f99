#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <type_traits>
#include <utility>

// A blocking call on one of the model's pools whose future finishes on the thread of `context`
// (the GUI thread), never on the pool's: Qt 6.4 runs a continuation twice when `then` attaches
// it while another thread is finishing the future, the second time with a promise it already
// moved away, and starting that promise crashes. So no future the model hands out or chains on
// is finished by a pool thread. A watcher follows the pool's future (its word of the end is
// posted to `context`'s thread, whenever it comes) and finishes the future handed back.
namespace PoolTask {

// Called on `context`'s thread. When `context` goes before the call ends, the future is cancelled.
template <class Task> auto run(QThreadPool& pool, QObject* context, Task&& task)
{
    using T = std::invoke_result_t<std::decay_t<Task>>;
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> settled = promise->future();
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, promise] {
        const QFuture<T> done = watcher->future();
        if constexpr (!std::is_void_v<T>) {
            if (done.resultCount() > 0)
                promise->addResult(done.result());
        }
        if (done.isCanceled())
            promise->future().cancel();
        promise->finish();
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&pool, std::forward<Task>(task)));
    return settled;
}

} // namespace PoolTask
