/*
 * An update checker for builds with updates turned off. It never checks, reports no feed or last
 * check date, and always gives the same configuration message. It keeps the two automatic
 * preferences in memory only, so each new instance starts with both false.
 */
#pragma once

#include "Services/Updates/UpdateChecking.h"

// Never checks; keeps the two automatic preferences in memory.
class DisabledUpdateService final : public UpdateChecking {
    Q_OBJECT

public:
    using UpdateChecking::UpdateChecking;

    bool canCheckForUpdates() const override { return false; }
    bool automaticallyChecksForUpdates() const override { return m_automaticallyChecksForUpdates; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { m_automaticallyChecksForUpdates = enabled; }
    bool automaticallyDownloadsUpdates() const override { return m_automaticallyDownloadsUpdates; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override { m_automaticallyDownloadsUpdates = enabled; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
    std::optional<QString> feedURLString() const override { return std::nullopt; }
    std::optional<QString> configurationProblem() const override { return QStringLiteral("Updates are disabled in this build."); }
    // Does nothing; the class never emits canCheckForUpdatesChanged, since its answer never
    // changes.
    void checkForUpdates() override {}

private:
    bool m_automaticallyChecksForUpdates = false;
    bool m_automaticallyDownloadsUpdates = false;
};
