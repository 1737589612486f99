/*
 * Wraps a SizingProgress so QML can read the completed and total counts and the fraction. The
 * fraction is computed by SizingProgress each time it is read.
 */
#pragma once

#include "Models/SizingProgress.h"

#include <QtQml/qqmlregistration.h>

// How far the worktree sizing has come, as QML reads it.
class SizingProgressValue {
    Q_GADGET
    QML_VALUE_TYPE(sizingProgress)
    Q_PROPERTY(int completed READ completed CONSTANT)
    Q_PROPERTY(int total READ total CONSTANT)
    Q_PROPERTY(double fraction READ fraction CONSTANT)

public:
    SizingProgressValue() = default;
    // Takes the progress by copy, without a move.
    explicit SizingProgressValue(SizingProgress progress) : m_progress(progress) {}

    int completed() const { return m_progress.completed; }
    int total() const { return m_progress.total; }
    double fraction() const { return m_progress.fraction(); }

    bool operator==(const SizingProgressValue&) const = default;

private:
    SizingProgress m_progress;
};
