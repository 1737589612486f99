/*
 * Sets up the doubles an application-model test hands to a model: RecordingRunner logs each
 * command, lets an optional gate hold it, then runs it for real, while ModelDoubles builds private
 * data, home, settings and bin folders, links a removable git, and fills AppServices with its
 * shared doubles.
 */
#include "ApplicationModel/Doubles/ModelDoubles.h"

#include "Services/Notifications/NotificationCenterDelegate.h"
#include "Support/GitSandbox.h"

#include <QFile>
#include <QFileInfo>

Result<CommandResult> RecordingRunner::run(const CommandInvocation& invocation, std::stop_token stop)
{
    Gate gate;
    {
        std::lock_guard lock(m_mutex);
        // The gate is copied out so it runs without the mutex held; a gate that blocks never
        // stalls setGate.
        gate = m_gate;
    }
    // Logged before the gate, so a held command already shows in the log; with no arguments the
    // second word is empty.
    m_log->append(QFileInfo(invocation.executablePath).fileName() + QLatin1Char(' ') + invocation.arguments.value(0));
    if (gate)
        gate(invocation);
    return m_inner.run(invocation, std::move(stop));
}

void RecordingRunner::setGate(Gate gate)
{
    std::lock_guard lock(m_mutex);
    m_gate = std::move(gate);
}

ModelDoubles::ModelDoubles()
{
    m_folder.makeFolder(QStringLiteral("data"));
    m_folder.makeFolder(QStringLiteral("home"));
    m_folder.makeFolder(QStringLiteral("settings"));
    settings = std::make_unique<SettingsStore>(SettingsStore::defaultsAt(settingsFile()), clock);
    // A git of its own that a test can take away.
    m_folder.makeFolder(QStringLiteral("bin"));
    QFile::link(GitSandbox::gitPath(), gitPath());
    m_locations.git = {gitPath()};
    // gh and xcrun point into a folder never created, so neither is found.
    m_locations.gitHubCLI = {m_folder.filePath(QStringLiteral("missing/gh"))};
    m_locations.xcrun = m_folder.filePath(QStringLiteral("missing/xcrun"));
    // Starts at 100 GB free of 500 GB.
    capacity->setResult(snapshot(100'000'000'000, 500'000'000'000));
}

void ModelDoubles::removeGit()
{
    QFile::remove(gitPath());
}

void ModelDoubles::restoreGit()
{
    if (!QFileInfo::exists(gitPath()))
        QFile::link(GitSandbox::gitPath(), gitPath());
}

AppServices ModelDoubles::services()
{
    AppServices services;
    services.settings = settings.get();
    services.capacityReader = capacity;
    services.processRunner = runner;
    services.notifications = notifications;
    services.launchAtLogin = launchAtLogin;
    services.updates = updates;
    services.clock = clock;
    services.dataDirectory = dataDirectory();
    // Copied, so useGitHubCLI reaches only services built afterwards.
    services.executableLocations = m_locations;
    services.homeFolder = homeFolder();
    // Captures this, so the services must not outlive these doubles.
    services.attachNotificationDelegate = [this](const std::shared_ptr<NotificationCenterDelegate>&) {
        ++attachedDelegates;
        log->append(QStringLiteral("delegate"));
    };
    return services;
}

StorageSnapshot ModelDoubles::snapshot(qint64 available, qint64 total) const
{
    StorageSnapshot snapshot;
    snapshot.volumePath = QStringLiteral("/");
    snapshot.volumeName = QStringLiteral("Disk");
    snapshot.totalCapacity = total;
    snapshot.availableCapacity = available;
    snapshot.measuredAt = clock->now();
    return snapshot;
}
