#pragma once

#include "ApplicationModel/ModelServices.h"
#include "Services/GitHub/GitHubIntegrationStatus.h"

#include <QFuture>
#include <QObject>

#include <optional>

// The integrations area of the model: finds git and gh, (re)builds the services that need them,
// and keeps what the views show about both. The executables are looked for off the GUI thread;
// the services are built on it from the result.
class IntegrationsModel final : public QObject {
    Q_OBJECT

public:
    IntegrationsModel(ModelServices& services, QObject* parent = nullptr);

    const std::optional<QString>& gitStatusMessage() const { return m_gitStatusMessage; }
    const GitHubIntegrationStatus& githubStatus() const { return m_githubStatus; }
    void setGitStatusMessage(const std::optional<QString>& value);
    void setGitHubStatus(const GitHubIntegrationStatus& value);

    // Locates git and, when it is found, gh, and builds the Git services anew (or drops them when
    // git is missing, keeping the GitHub service). A later call's result wins over an earlier one.
    QFuture<void> configureGitServices();
    // Configures the Git services again, then asks the GitHub service for its status.
    QFuture<void> refreshIntegrations();

signals:
    void gitStatusMessageChanged();
    void githubStatusChanged();
    // After every configuration, whether or not anything changed.
    void gitServicesChanged();

private:
    struct Located {
        Result<QString> git;
        std::optional<QString> gitHubCLI;
    };
    void apply(const Located& located);

    ModelServices& m_services;
    std::optional<QString> m_gitStatusMessage;
    GitHubIntegrationStatus m_githubStatus = GitHubIntegrationStatus::unavailable();
    quint64 m_configurations = 0;
};
