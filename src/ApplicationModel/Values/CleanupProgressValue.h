/*
 * Wraps one CleanupProgress so QML can read it as a constant value type. The stage comes out both
 * as its raw string and as its title, and an absent detail reads as QML null.
 */
#pragma once

#include "ApplicationModel/Values/QmlValue.h"
#include "Services/Cleanup/CleanupProgress.h"

#include <QtQml/qqmlregistration.h>

// The stage of the running preserve-and-clean, as QML reads it.
class CleanupProgressValue {
    Q_GADGET
    QML_VALUE_TYPE(cleanupProgress)
    Q_PROPERTY(QString stage READ stage CONSTANT)
    Q_PROPERTY(QString stageTitle READ stageTitle CONSTANT)
    Q_PROPERTY(QVariant detail READ detail CONSTANT)

public:
    CleanupProgressValue() = default;
    explicit CleanupProgressValue(CleanupProgress progress) : m_progress(std::move(progress)) {}

    QString stage() const { return toRaw(m_progress.stage); }
    QString stageTitle() const { return title(m_progress.stage); }
    // The detail is null while the progress carries none, through QmlValue::of.
    QVariant detail() const { return QmlValue::of(m_progress.detail); }

    bool operator==(const CleanupProgressValue&) const = default;

private:
    CleanupProgress m_progress;
};
