// Git inspection: how the inspector asks whether a worktree is in use.
#pragma once

#include "Services/Git/Inspection/ActivitySignal.h"

#include <QString>

#include <chrono>

// How the worktree inspector asks whether a worktree is in use. Never fails, runs no command.
class ActivityDetecting {
public:
    using Seconds = std::chrono::duration<double>;

    virtual ~ActivityDetecting() = default;
    virtual ActivitySignal activity(const QString& folder, Seconds window) const = 0;
};
