#pragma once

#include "Services/Updates/BuildMetadata.h"
#include "Services/Updates/SoftwareUpdating.h"
#include "Services/Updates/UpdateChecking.h"

#include <QVariantMap>

#include <memory>

// Update checking over an updater, turned on only when the build names both an update feed and
// the public key that verifies updates: a build without either never starts its updater and
// never checks, and `configurationProblem` says why. The shipped build names neither.
class UpdateService final : public UpdateChecking {
    Q_OBJECT

public:
    // Without an updater, this platform's own, which has no framework and cannot check.
    explicit UpdateService(QVariantMap buildMetadata = BuildMetadata::main(), std::unique_ptr<SoftwareUpdating> updater = {},
        QObject* parent = nullptr);

    // A metadata value counts only when it is a non-empty text (not trimmed).
    static std::optional<QString> feedURL(const QVariantMap& metadata);
    static std::optional<QString> publicKey(const QVariantMap& metadata);
    static bool isConfigured(const QVariantMap& metadata);
    static std::optional<QString> configurationProblem(const QVariantMap& metadata);

    bool canCheckForUpdates() const override { return m_canCheckForUpdates; }
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool enabled) override;
    std::optional<QDateTime> lastUpdateCheckDate() const override;
    std::optional<QString> feedURLString() const override;
    std::optional<QString> configurationProblem() const override;
    void checkForUpdates() override;

private:
    void followUpdater();

    QVariantMap m_metadata;
    std::unique_ptr<SoftwareUpdating> m_updater;
    bool m_canCheckForUpdates = false;
};
