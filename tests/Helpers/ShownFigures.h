#pragma once

#include <QByteArray>

class AppModel;

// The byte figures the screens show at this moment, as JSON, for the screenshot run's checks
// against the disk: every worktree's size, every project's total with its worktrees, and every
// watched folder's last known size (null when it has none) with when it was sized.
namespace ShownFigures {
QByteArray json(const AppModel& model);
} // namespace ShownFigures
