#pragma once

// How far the pass that sizes the worktrees one after another has come.
struct SizingProgress {
    int completed = 0;
    int total = 0;

    // Not clamped: a pass that sized more than it planned reads above 1. Nothing to size is done.
    double fraction() const { return total > 0 ? static_cast<double>(completed) / total : 1.0; }

    bool operator==(const SizingProgress&) const = default;
};
