#pragma once

#include "ApplicationModel/AppServices.h"
#include "Persistence/StorageHistoryStore.h"
#include "Persistence/WatchedFolderStore.h"
#include "Services/BuildOutput/CleanupCandidateService.h"
#include "Services/Cleanup/CleanupReceiptStore.h"
#include "Services/Cleanup/Interrupted/CleanupRunRecordStore.h"
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/Discovery/WorktreeCatalog.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/GitHub/GitHubServicing.h"
#include "Services/RecoveryVault/RecoveryVaultService.h"

#include <QThreadPool>

#include <memory>
#include <optional>

// The services the application model holds for the whole run, and the Git services that start-up
// (re)builds once git has been found. Owned by the model; its areas read it on the GUI thread and
// copy what an operation needs before the operation leaves that thread, so a rebuild never pulls a
// service from under a running call.
struct ModelServices {
    // Builds what the model owns from the start: reads no file and starts nothing.
    explicit ModelServices(const AppServices& given);
    ModelServices(const ModelServices&) = delete;
    ModelServices& operator=(const ModelServices&) = delete;

    static constexpr int historyRetentionDays = 30;
    static constexpr double historyMinimumSpacing = 60;
    static constexpr int historyMaximumSamples = 4000;
    static constexpr int concurrentScans = 2;
    static constexpr double scanCacheLifetime = 1800;

    SettingsStore* settings;
    std::shared_ptr<Clock> clock;
    // What the stores and the settings could not read this run, and where it was set aside.
    std::shared_ptr<UnreadableStoreFiles> unreadableFiles;
    JsonFileStoreOptions storeOptions;
    ExecutableLocator::SearchLocations executableLocations;
    std::optional<QString> homeFolder;
    bool recoversInterruptedCleanups;

    std::shared_ptr<VolumeCapacityReading> capacityReader;
    std::shared_ptr<ProcessRunning> processRunner;
    std::shared_ptr<NotificationDelivering> notifications;
    std::shared_ptr<LaunchAtLoginManaging> launchAtLogin;
    std::shared_ptr<UpdateChecking> updates;
    std::shared_ptr<ApplicationActivating> applicationActivator;
    std::shared_ptr<FileRevealing> fileRevealer;
    std::function<void(const std::shared_ptr<NotificationCenterDelegate>&)> attachNotificationDelegate;

    std::shared_ptr<WatchedFolderStore> folderStore;
    std::shared_ptr<CleanupReceiptStore> receiptStore;
    std::shared_ptr<CleanupRunRecordStore> runRecordStore;
    std::shared_ptr<StorageHistoryStore> historyStore;
    // One cache of sizes for the whole program: folder sizing, the inspector and build output.
    std::shared_ptr<DirectorySizeScanner> scanner;
    std::shared_ptr<RecoveryVaultService> vault;
    // Rebuilt with the located git, without which it offers nothing inside a work tree.
    std::shared_ptr<CleanupCandidateService> candidateService;

    // Present only while git is found.
    std::optional<GitCommandRunner> gitRunner;
    std::shared_ptr<WorktreeCatalog> catalog;
    std::shared_ptr<CleanupCoordinator> coordinator;
    // Absent until git has been found once; then kept while git is missing again.
    std::shared_ptr<GitHubServicing> githubService;

    // Blocking service calls (scans, refreshes, stores, git and gh queries).
    QThreadPool servicePool;
    // Cleanup runs, which may take minutes, apart so they never starve the scans.
    QThreadPool cleanupPool;

    // The home folder whose volume is read.
    QString homePath() const;
    // A candidate service over the shared scanner whose build-output provider asks `git`.
    std::shared_ptr<CleanupCandidateService> makeCandidateService(std::optional<GitCommandRunner> git) const;
};
