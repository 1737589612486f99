#pragma once

#include "Services/Updates/SoftwareUpdating.h"

// The updater of a platform without an update framework. It keeps the user's two automatic
// preferences (in the application's settings, so they survive a restart) but can never check,
// so nothing is ever downloaded or run.
class UnavailableUpdater final : public SoftwareUpdating {
    Q_OBJECT

public:
    using SoftwareUpdating::SoftwareUpdating;

    void startUpdater() override {}
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool enabled) override;
    std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
};
