/*
 * Assembles the run-wide services from what the caller supplies, using a system clock and a new
 * update service when none are given. It builds the JSON stores, the shared size scanner and the
 * recovery vault over one set of store options. The unreadable-file record is shared by the stores
 * and, when present, the settings. makeCandidateService can be called again later to rebuild the
 * candidate service with a located git runner.
 */
#include "ApplicationModel/ModelServices.h"

#include "Persistence/SettingsStore.h"
#include "Services/BuildOutput/BuildArtifactProvider.h"
#include "Services/BuildOutput/DerivedDataProvider.h"
#include "Services/Updates/UpdateService.h"

#include <QDir>

namespace {

JsonFileStoreOptions storeOptionsOf(const AppServices& given, std::shared_ptr<UnreadableStoreFiles> unreadableFiles)
{
    // Every store gets the same data folder, clock and unreadable-file record.
    return JsonFileStoreOptions{given.dataDirectory, given.clock, std::move(unreadableFiles)};
}

} // namespace

// Members are initialised in their declaration order. That puts the clock and the unreadable-file
// record before the store options, and the store options before the stores and the scanner that
// take them.
ModelServices::ModelServices(const AppServices& given)
    : settings(given.settings)
    , clock(given.clock ? given.clock : SystemClock::shared())
    , unreadableFiles(std::make_shared<UnreadableStoreFiles>())
    , storeOptions(storeOptionsOf(given, unreadableFiles))
    , executableLocations(given.executableLocations)
    , homeFolder(given.homeFolder)
    , recoversInterruptedCleanups(given.recoversInterruptedCleanups)
    , capacityReader(given.capacityReader)
    , processRunner(given.processRunner)
    , notifications(given.notifications)
    , launchAtLogin(given.launchAtLogin)
    , updates(given.updates ? given.updates : std::make_shared<UpdateService>())
    , applicationActivator(given.applicationActivator)
    , fileRevealer(given.fileRevealer)
    , attachNotificationDelegate(given.attachNotificationDelegate)
    , folderStore(std::make_shared<WatchedFolderStore>(storeOptions))
    , receiptStore(std::make_shared<CleanupReceiptStore>(storeOptions))
    , runRecordStore(std::make_shared<CleanupRunRecordStore>(storeOptions))
    , historyStore(std::make_shared<StorageHistoryStore>(historyRetentionDays, historyMinimumSpacing,
                                                         historyMaximumSamples, storeOptions))
    , scanner(std::make_shared<DirectorySizeScanner>(concurrentScans, DirectorySizeScanner::Seconds(scanCacheLifetime), clock))
    // The size limit is read once: a later change of the setting applies from the next launch.
    , vault(std::make_shared<RecoveryVaultService>(settings->recoveryVaultMaxFileBytes(), storeOptions, capacityReader))
{
    // When settings are present, they report files they cannot read into the same shared record as
    // the stores.
    if (settings)
        settings->reportUnreadableFileTo(unreadableFiles);
    // Starts without git, so the build-output provider has no runner until the service is rebuilt.
    candidateService = makeCandidateService(std::nullopt);
    // Five threads for ordinary blocking calls and two for cleanup runs, so long cleanups never
    // take the threads the scans need.
    servicePool.setMaxThreadCount(5);
    cleanupPool.setMaxThreadCount(2);
}

QString ModelServices::homePath() const
{
    // Falls back to QDir's home path when no home folder was given.
    return homeFolder.value_or(QDir::homePath());
}

std::shared_ptr<CleanupCandidateService> ModelServices::makeCandidateService(std::optional<GitCommandRunner> git) const
{
    // Both providers are handed to one candidate service built over the shared scanner.
    std::vector<std::shared_ptr<const CleanupProviding>> providers{
        std::make_shared<BuildArtifactProvider>(std::move(git)),
        std::make_shared<DerivedDataProvider>(homeFolder),
    };
    return std::make_shared<CleanupCandidateService>(scanner, std::move(providers));
}
