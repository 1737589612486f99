#pragma once

#include <QFuture>

class AppModel;

// "Scan now", as the overview and the tray panel offer it.
namespace ScanNow {

// Reads the storage, then scans every watched folder past the size cache, then refreshes the
// worktrees with their sizes, each once the one before has finished. The model carries the
// sequence, so it outlives the view that started it.
QFuture<void> start(AppModel& model);

} // namespace ScanNow
