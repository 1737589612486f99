/*
 * Finds the git and gh executables on the service pool, then rebuilds the shared services that
 * depend on them back on the model's thread. configureGitServices reads the path overrides on this
 * thread and runs a copy of the locator off-thread. It passes the Located result to apply only if
 * no later configuration started meanwhile. apply either drops the Git services and records the
 * lookup error, or builds a runner, inspector, catalog, GitHub service and cleanup coordinator
 * around the found git. refreshIntegrations chains a configuration with a status query of the
 * GitHub service that configuration leaves in place.
 */
#include "ApplicationModel/Areas/IntegrationsModel.h"

#include "ApplicationModel/ChangeTest.h"
#include "ApplicationModel/PoolTask.h"
#include "Persistence/SettingsStore.h"
#include "Services/Git/Discovery/RepositoryDiscoveryService.h"
#include "Services/Git/Inspection/FileSystemActivityDetector.h"
#include "Services/Git/Inspection/GitWorktreeInspector.h"
#include "Services/GitHub/GitHubCLIService.h"
#include "Services/GitHub/UnavailableGitHubService.h"

IntegrationsModel::IntegrationsModel(ModelServices& services, QObject* parent) : QObject(parent), m_services(services) {}

void IntegrationsModel::setGitStatusMessage(const std::optional<QString>& value)
{
    assignIfChanged(m_gitStatusMessage, value, this, &IntegrationsModel::gitStatusMessageChanged);
}

void IntegrationsModel::setGitHubStatus(const GitHubIntegrationStatus& value)
{
    assignIfChanged(m_githubStatus, value, this, &IntegrationsModel::githubStatusChanged);
}

QFuture<void> IntegrationsModel::configureGitServices()
{
    // The settings belong to this thread: the overrides are read here, the files looked at there.
    ExecutableLocator locator(m_services.settings->gitPathOverride(), m_services.settings->gitHubCLIPathOverride(),
                              m_services.executableLocations);
    // Each call takes a new generation number, and a result is applied only if its number still
    // equals m_configurations. Example: calls 1 and 2 start and call 1 finishes last; it sees
    // m_configurations == 2 and is dropped, so a slow earlier lookup cannot overwrite a newer one.
    const quint64 configuration = ++m_configurations;
    return PoolTask::run(m_services.servicePool, this,
                         [locator] {
                             Located located{locator.locateGit(), std::nullopt};
                             // gh is looked for only once git is found.
                             if (located.git) {
                                 if (auto gh = locator.locateGitHubCLI())
                                     located.gitHubCLI = *gh;
                             }
                             return located;
                         })
        .then(this, [this, configuration](const Located& located) {
            if (configuration == m_configurations)
                apply(located);
        });
}

void IntegrationsModel::apply(const Located& located)
{
    ModelServices& services = m_services;
    // With git missing, the runner, catalog and coordinator are reset and the candidate service is
    // rebuilt without git. githubService is left as it was.
    if (!located.git) {
        services.gitRunner.reset();
        services.catalog.reset();
        services.coordinator.reset();
        services.candidateService = services.makeCandidateService(std::nullopt);
        setGitStatusMessage(located.git.error().description());
        emit gitServicesChanged();
        return;
    }
    const GitCommandRunner git(services.processRunner, *located.git);
    services.gitRunner = git;
    setGitStatusMessage(std::nullopt);
    auto inspector = std::make_shared<GitWorktreeInspector>(git, services.scanner,
                                                            std::make_shared<FileSystemActivityDetector>(services.clock));
    services.catalog = std::make_shared<WorktreeCatalog>(std::make_shared<RepositoryDiscoveryService>(), inspector, git);
    // Without gh the GitHub service is still replaced, by the unavailable variant, so the
    // coordinator built below receives a service object.
    if (located.gitHubCLI)
        services.githubService = std::make_shared<GitHubCLIService>(services.processRunner, *located.gitHubCLI);
    else
        services.githubService = std::make_shared<UnavailableGitHubService>();
    services.coordinator = std::make_shared<CleanupCoordinator>(git, services.githubService, services.vault,
                                                                services.receiptStore, inspector, ActiveRepositories::shared(),
                                                                services.clock, services.runRecordStore);
    services.candidateService = services.makeCandidateService(git);
    emit gitServicesChanged();
}

QFuture<void> IntegrationsModel::refreshIntegrations()
{
    return configureGitServices()
        .then(this, [this] {
            // A copy taken before the pool job, so the job asks this service even if a later
            // configuration replaces githubService meanwhile.
            const auto github = m_services.githubService;
            if (!github) {
                setGitHubStatus(GitHubIntegrationStatus::unavailable());
                return QtFuture::makeReadyFuture();
            }
            return PoolTask::run(m_services.servicePool, this, [github] { return github->status(); })
                .then(this, [this](const GitHubIntegrationStatus& status) { setGitHubStatus(status); });
        })
        .unwrap();
}
