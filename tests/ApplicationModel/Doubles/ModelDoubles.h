#pragma once

#include "ApplicationModel/AppServices.h"
#include "ApplicationModel/Doubles/FakeUpdateService.h"
#include "ApplicationModel/Doubles/SwitchableLaunchAtLoginService.h"
#include "Persistence/SettingsStore.h"
#include "Services/Notifications/InMemoryNotificationService.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Services/Storage/StaticVolumeCapacityReader.h"
#include "Shared/Foundation/Clock.h"
#include "Support/TemporaryFolder.h"

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// What happened, in order, across the doubles and the threads that called them.
class EventLog {
public:
    void append(const QString& event)
    {
        std::lock_guard lock(m_mutex);
        m_events.append(event);
    }
    QStringList events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// A capacity reader that answers as it is told and logs "storage" for each reading.
class RecordingCapacityReader final : public VolumeCapacityReading {
public:
    explicit RecordingCapacityReader(std::shared_ptr<EventLog> log) : m_log(std::move(log)) {}
    Result<StorageSnapshot> snapshot(const QString& path) override
    {
        m_log->append(QStringLiteral("storage"));
        return m_reader.snapshot(path);
    }
    void setResult(Result<StorageSnapshot> result) { m_reader.setResult(std::move(result)); }

private:
    std::shared_ptr<EventLog> m_log;
    StaticVolumeCapacityReader m_reader;
};

// The in-memory notification service, logging "categories" for each registration. With
// `logQueries` it also logs "authorization", "delivered", "pending", "deliver <identifier>",
// "cancel" and "clear"; `holdDeliveredCount` keeps the delivered count from answering until
// released, so a test can act while a reading of the counts is under way; `holdNextAnswer` holds
// one reading's answer (of the delivered count or of the permission) after it has read it.
class RecordingNotificationService final : public NotificationDelivering {
public:
    enum class Reading { deliveredCount, authorization };

    explicit RecordingNotificationService(std::shared_ptr<EventLog> log) : m_log(std::move(log)) {}
    NotificationAuthorizationStatus authorizationStatus() override
    {
        logQuery(QStringLiteral("authorization"));
        std::unique_lock lock(m_holdMutex);
        const auto status = inner.authorizationStatus();
        holdIfAsked(lock, Reading::authorization);
        return status;
    }
    Result<bool> requestAuthorization() override { return inner.requestAuthorization(); }
    void registerCategories() override
    {
        m_log->append(QStringLiteral("categories"));
        inner.registerCategories();
    }
    Result<void> deliver(const NotificationRequestPayload& payload) override
    {
        logQuery(QStringLiteral("deliver ") + payload.identifier);
        return inner.deliver(payload);
    }
    void cancelPending(const QStringList& identifiers) override
    {
        logQuery(QStringLiteral("cancel"));
        inner.cancelPending(identifiers);
    }
    QStringList pendingIdentifiers() override
    {
        logQuery(QStringLiteral("pending"));
        return inner.pendingIdentifiers();
    }
    int deliveredCount() override
    {
        logQuery(QStringLiteral("delivered"));
        std::unique_lock lock(m_holdMutex);
        ++m_deliveredCountCalls;
        m_holdChanged.notify_all();
        m_holdChanged.wait(lock, [this] { return !m_holdDeliveredCount; });
        const int count = inner.deliveredCount();
        holdIfAsked(lock, Reading::deliveredCount);
        return count;
    }
    void removeAllDelivered() override
    {
        logQuery(QStringLiteral("clear"));
        inner.removeAllDelivered();
    }

    void holdDeliveredCount(bool hold)
    {
        std::lock_guard lock(m_holdMutex);
        m_holdDeliveredCount = hold;
        m_holdChanged.notify_all();
    }
    // The next reading of that kind reads at once and answers only once released, so a test can
    // make an old reading answer after newer ones.
    void holdNextAnswer(Reading reading = Reading::deliveredCount)
    {
        std::lock_guard lock(m_holdMutex);
        m_holdNextAnswer = reading;
    }
    bool answerHeld() const
    {
        std::lock_guard lock(m_holdMutex);
        return m_answerHeld;
    }
    void releaseAnswer()
    {
        std::lock_guard lock(m_holdMutex);
        m_answerHeld = false;
        m_holdChanged.notify_all();
    }
    // How often the delivered count was asked for (held calls included).
    int deliveredCountCalls() const
    {
        std::lock_guard lock(m_holdMutex);
        return m_deliveredCountCalls;
    }

    InMemoryNotificationService inner;
    std::atomic<bool> logQueries = false;

private:
    void holdIfAsked(std::unique_lock<std::mutex>& lock, Reading reading)
    {
        if (m_holdNextAnswer != reading)
            return;
        m_holdNextAnswer.reset();
        m_answerHeld = true;
        m_holdChanged.notify_all();
        m_holdChanged.wait(lock, [this] { return !m_answerHeld; });
    }
    void logQuery(const QString& event)
    {
        if (logQueries)
            m_log->append(event);
    }

    std::shared_ptr<EventLog> m_log;
    mutable std::mutex m_holdMutex;
    std::condition_variable m_holdChanged;
    bool m_holdDeliveredCount = false;
    std::optional<Reading> m_holdNextAnswer;
    bool m_answerHeld = false;
    int m_deliveredCountCalls = 0;
};

// Runs every command for real, logging each one as its executable's name and first argument,
// and lets a test hold a command before it runs.
class RecordingRunner final : public ProcessRunning {
public:
    using Gate = std::function<void(const CommandInvocation&)>;

    explicit RecordingRunner(std::shared_ptr<EventLog> log) : m_log(std::move(log)) {}
    Result<CommandResult> run(const CommandInvocation& invocation, std::stop_token stop = {}) override;
    void setGate(Gate gate);

private:
    std::shared_ptr<EventLog> m_log;
    SystemProcessRunner m_inner;
    std::mutex m_mutex;
    Gate m_gate;
};

// The application model's services as doubles, over private folders: a settings file of its own,
// the stores and the Recovery Vault in `dataDirectory()`, a home folder, a manual clock, and no
// git or gh until a test names them.
class ModelDoubles {
public:
    ModelDoubles();

    AppServices services();

    QString dataDirectory() const { return m_folder.filePath(QStringLiteral("data")); }
    QString homeFolder() const { return m_folder.filePath(QStringLiteral("home")); }
    QString settingsFile() const { return m_folder.filePath(QStringLiteral("settings/Tallowmere.json")); }
    // Where the locator looks for git: a link to the real one, which a test may take away, also
    // while a model runs.
    QString gitPath() const { return m_folder.filePath(QStringLiteral("bin/git")); }
    void removeGit();
    // Puts the link taken away by removeGit() back.
    void restoreGit();
    // Where the locator looks for gh: nowhere until a test gives one. Takes effect for models
    // built afterwards.
    void useGitHubCLI(const QString& path) { m_locations.gitHubCLI = {path}; }

    const std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
    const std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<SettingsStore> settings;
    const std::shared_ptr<RecordingCapacityReader> capacity = std::make_shared<RecordingCapacityReader>(log);
    const std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>(log);
    const std::shared_ptr<RecordingNotificationService> notifications = std::make_shared<RecordingNotificationService>(log);
    const std::shared_ptr<SwitchableLaunchAtLoginService> launchAtLogin = std::make_shared<SwitchableLaunchAtLoginService>();
    const std::shared_ptr<FakeUpdateService> updates = std::make_shared<FakeUpdateService>();
    int attachedDelegates = 0;

    // A snapshot of a volume of `total` bytes with `available` free, read now.
    StorageSnapshot snapshot(qint64 available, qint64 total) const;

private:
    TemporaryFolder m_folder;
    ExecutableLocator::SearchLocations m_locations;
};
