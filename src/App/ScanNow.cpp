/*
 * Chains future-returning steps one after another. A shared Sequence holds the steps, a promise
 * whose future is handed out, and a guarded pointer to the context. runFrom calls the step at the
 * given index and attaches continuations, run in the context, that move on to the next index
 * whether the step finished or was cancelled. The sequence ends after the last step, or when the
 * context is gone; in that case the future is cancelled before it finishes.
 */
#include "App/ScanNow.h"

#include "App/AppModel.h"

#include <QPointer>
#include <QPromise>

#include <memory>

namespace {

struct Sequence {
    QPointer<QObject> context;
    QList<ScanNow::Step> steps;
    QPromise<void> promise;
    bool finished = false;

    void finish(bool cancelled)
    {
        // Both the end of the steps and the context's destroyed signal can reach this; the flag
        // makes the later call do nothing.
        if (finished)
            return;
        finished = true;
        if (cancelled)
            promise.future().cancel();
        promise.finish();
    }
};

void runFrom(const std::shared_ptr<Sequence>& sequence, qsizetype index)
{
    if (!sequence->context || index >= sequence->steps.size()) {
        sequence->finish(!sequence->context);
        return;
    }
    QObject* context = sequence->context.data();
    // Each continuation holds the shared Sequence, so it stays alive while a step runs after
    // inSequence has returned.
    sequence->steps[index]()
        .then(context, [sequence, index] { runFrom(sequence, index + 1); })
        .onCanceled(context, [sequence, index] { runFrom(sequence, index + 1); });
}

} // namespace

namespace ScanNow {

QFuture<void> inSequence(QObject* context, QList<Step> steps)
{
    auto sequence = std::make_shared<Sequence>();
    sequence->context = context;
    sequence->steps = std::move(steps);
    QFuture<void> future = sequence->promise.future();
    sequence->promise.start();
    // A step still running when the context goes never calls back: the sequence ends here.
    if (context)
        QObject::connect(context, &QObject::destroyed, [weak = std::weak_ptr(sequence)] {
            if (const auto held = weak.lock())
                held->finish(true);
        });
    runFrom(sequence, 0);
    return future;
}

QFuture<void> start(AppModel& model)
{
    return inSequence(&model, {
                                  [&model] { return model.refreshStorage(); },
                                  [&model] { return model.scanAllFolders(true); },
                                  [&model] { return model.refreshWorktrees(true); },
                              });
}

} // namespace ScanNow
