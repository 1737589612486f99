// Git inspection: whether a worktree seems in use now, judged from modification dates.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Whether someone seems to be working in a worktree right now, judged from modification dates.
struct ActivitySignal {
    // The newest change is younger than the window.
    bool isActive = false;
    // The newest modification date found; absent when none of the probed items could be read.
    std::optional<QDateTime> lastActivity;
    // The text shown to the user while the worktree is active.
    std::optional<QString> reason;

    bool operator==(const ActivitySignal&) const = default;
};
