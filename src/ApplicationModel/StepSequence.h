#pragma once

#include <QFuture>
#include <QList>

#include <functional>

class QObject;

// Commands awaited one after another, as a view's task awaits them.
namespace StepSequence {

using Step = std::function<QFuture<void>()>;

// Starts each step once the future of the one before it has finished (also when it was cancelled)
// and finishes after the last. When `context` goes, the steps not yet started never start and the
// returned future is cancelled.
QFuture<void> run(QObject* context, QList<Step> steps);

} // namespace StepSequence
