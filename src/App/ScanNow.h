#pragma once

#include <QFuture>
#include <QList>

#include <functional>

class AppModel;
class QObject;

// "Scan now", as the overview and the tray panel offer it.
namespace ScanNow {

using Step = std::function<QFuture<void>()>;

// Starts each step once the future of the one before it has finished (also when it was cancelled)
// and finishes after the last. Steps left when `context` goes are not started.
QFuture<void> inSequence(QObject* context, QList<Step> steps);

// Reads the storage, then scans every watched folder past the size cache, then refreshes the
// worktrees with their sizes. The model is the steps' context, so the sequence outlives the view
// that started it.
QFuture<void> start(AppModel& model);

} // namespace ScanNow
