#pragma once

#include "Services/Updates/UpdateChecking.h"
#include "Services/Updates/UpdateService.h"

// An update service whose every value a test sets; each change is announced, so the model's
// facade reads everything again. Starts as this build's service: no feed, no key, never checks.
class FakeUpdateService final : public UpdateChecking {
    Q_OBJECT

public:
    using UpdateChecking::UpdateChecking;

    bool canCheckForUpdates() const override { return m_canCheck; }
    bool automaticallyChecksForUpdates() const override { return m_checksAutomatically; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { m_checksAutomatically = enabled; }
    bool automaticallyDownloadsUpdates() const override { return m_downloadsAutomatically; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override { m_downloadsAutomatically = enabled; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return m_lastCheck; }
    std::optional<QString> feedURLString() const override { return m_feedURL; }
    std::optional<QString> configurationProblem() const override { return m_problem; }
    void checkForUpdates() override { ++checks; }

    // A configured service (no problem) that can check now, or back to this build's.
    void setConfigured(bool canCheck, std::optional<QDateTime> lastCheck = std::nullopt)
    {
        m_problem.reset();
        m_canCheck = canCheck;
        m_lastCheck = lastCheck;
        m_feedURL = QStringLiteral("https://updates.example.com/appcast.xml");
        emit canCheckForUpdatesChanged();
    }
    void setUnconfigured(std::optional<QString> feedURL = std::nullopt)
    {
        m_problem = UpdateService::configurationProblem({});
        m_canCheck = false;
        m_lastCheck.reset();
        m_feedURL = std::move(feedURL);
        m_checksAutomatically = false;
        m_downloadsAutomatically = false;
        emit canCheckForUpdatesChanged();
    }

    int checks = 0;

private:
    bool m_canCheck = false;
    bool m_checksAutomatically = false;
    bool m_downloadsAutomatically = false;
    std::optional<QDateTime> m_lastCheck;
    std::optional<QString> m_feedURL;
    std::optional<QString> m_problem = UpdateService::configurationProblem({});
};
