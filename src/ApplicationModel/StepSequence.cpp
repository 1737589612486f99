/*
 * Runs future-returning steps one at a time, continuing on the context's thread. One shared
 * Sequence is held by the continuations and by the destroyed handler, and its promise is finished
 * exactly once.
 */
#include "ApplicationModel/StepSequence.h"

#include <QPointer>
#include <QPromise>

#include <memory>

namespace {

struct Sequence {
    QPointer<QObject> context;
    QList<StepSequence::Step> steps;
    QPromise<void> promise;
    bool finished = false;

    // The guard makes a second call a no-op, since both reaching the end and destroying the
    // context can end the sequence.
    void finish(bool cancelled)
    {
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
    // Running past the last step finishes normally, while a context that has gone finishes the
    // sequence as cancelled.
    if (!sequence->context || index >= sequence->steps.size()) {
        sequence->finish(!sequence->context);
        return;
    }
    QObject* context = sequence->context.data();
    // Both finishing and cancelling continue with the next step. For example, with three steps, a
    // cancelled first step still starts the second.
    sequence->steps[index]()
        .then(context, [sequence, index] { runFrom(sequence, index + 1); })
        .onCanceled(context, [sequence, index] { runFrom(sequence, index + 1); });
}

} // namespace

namespace StepSequence {

QFuture<void> run(QObject* context, QList<Step> steps)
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

} // namespace StepSequence
