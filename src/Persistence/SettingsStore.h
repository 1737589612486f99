#pragma once

#include "Models/GrowthAlertSettings.h"
#include "Models/ThresholdMode.h"
#include "Models/ThresholdSettings.h"
#include "Persistence/UnreadableStoreFiles.h"
#include "Shared/Foundation/Clock.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The user's settings for the whole run, one observable property per setting, each kept under a
// key of the same name in the settings file (~/.config/Tallowmere/Tallowmere.json, in
// JsonSettingsFormat so that a number stays a number and a boolean a boolean).
//
// The file is read once, at creation: a missing key or a value of the wrong type gives the
// setting's default, silently. Every set writes its key at once, also when the value is unchanged;
// only a change notifies. No value is clamped or checked for range. A settings file that is not
// readable at all is moved aside (see JsonFileAccess::setAside) before the first write replaces it.
//
// Lives on the GUI thread; not safe for use from other threads.
class SettingsStore : public QObject {
    Q_OBJECT
    // The raw value ("smart", "percentage", "absolute"); an unknown text is ignored.
    Q_PROPERTY(QString thresholdMode READ thresholdModeRaw WRITE setThresholdModeRaw NOTIFY thresholdModeChanged)
    Q_PROPERTY(double warningPercentage READ warningPercentage WRITE setWarningPercentage NOTIFY warningPercentageChanged)
    Q_PROPERTY(double criticalPercentage READ criticalPercentage WRITE setCriticalPercentage NOTIFY criticalPercentageChanged)
    Q_PROPERTY(qint64 warningAbsoluteBytes READ warningAbsoluteBytes WRITE setWarningAbsoluteBytes NOTIFY warningAbsoluteBytesChanged)
    Q_PROPERTY(qint64 criticalAbsoluteBytes READ criticalAbsoluteBytes WRITE setCriticalAbsoluteBytes NOTIFY criticalAbsoluteBytesChanged)
    Q_PROPERTY(bool monitoringEnabled READ monitoringEnabled WRITE setMonitoringEnabled NOTIFY monitoringEnabledChanged)
    Q_PROPERTY(bool notificationsEnabled READ notificationsEnabled WRITE setNotificationsEnabled NOTIFY notificationsEnabledChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(qint64 rescanIntervalMinutes READ rescanIntervalMinutes WRITE setRescanIntervalMinutes NOTIFY rescanIntervalMinutesChanged)
    Q_PROPERTY(qint64 reconcileIntervalHours READ reconcileIntervalHours WRITE setReconcileIntervalHours NOTIFY reconcileIntervalHoursChanged)
    Q_PROPERTY(qint64 remoteRefreshIntervalHours READ remoteRefreshIntervalHours WRITE setRemoteRefreshIntervalHours NOTIFY remoteRefreshIntervalHoursChanged)
    Q_PROPERTY(qint64 growthAbsoluteBytes READ growthAbsoluteBytes WRITE setGrowthAbsoluteBytes NOTIFY growthAbsoluteBytesChanged)
    Q_PROPERTY(double growthRelativeFraction READ growthRelativeFraction WRITE setGrowthRelativeFraction NOTIFY growthRelativeFractionChanged)
    Q_PROPERTY(bool createDraftPullRequests READ createDraftPullRequests WRITE setCreateDraftPullRequests NOTIFY createDraftPullRequestsChanged)
    Q_PROPERTY(bool preserveSmallLocalFiles READ preserveSmallLocalFiles WRITE setPreserveSmallLocalFiles NOTIFY preserveSmallLocalFilesChanged)
    Q_PROPERTY(QString recoveryBranchPrefix READ recoveryBranchPrefix WRITE setRecoveryBranchPrefix NOTIFY recoveryBranchPrefixChanged)
    Q_PROPERTY(qint64 recoveryVaultRetentionDays READ recoveryVaultRetentionDays WRITE setRecoveryVaultRetentionDays NOTIFY recoveryVaultRetentionDaysChanged)
    Q_PROPERTY(qint64 recoveryVaultMaxFileBytes READ recoveryVaultMaxFileBytes WRITE setRecoveryVaultMaxFileBytes NOTIFY recoveryVaultMaxFileBytesChanged)
    // A string, or null for none.
    Q_PROPERTY(QVariant gitPathOverride READ gitPathOverrideValue WRITE setGitPathOverrideValue NOTIFY gitPathOverrideChanged)
    Q_PROPERTY(QVariant gitHubCLIPathOverride READ gitHubCLIPathOverrideValue WRITE setGitHubCLIPathOverrideValue NOTIFY gitHubCLIPathOverrideChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding WRITE setHasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)
    // This desktop has no system-wide switches for these: the keys stand in for them, off unless set.
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    static constexpr qint64 defaultRecoveryVaultMaxFileBytes = 8'388'608; // 8 MiB
    static inline const QString defaultRecoveryBranchPrefix = QStringLiteral("tallowmere/recovery");

    // The settings file of the user: "Tallowmere/Tallowmere.json" in $XDG_CONFIG_HOME (else ~/.config).
    static std::unique_ptr<QSettings> userDefaults();
    // A settings file of the same format at `filePath`.
    static std::unique_ptr<QSettings> defaultsAt(const QString& filePath);

    // Reads every key once; writes nothing.
    explicit SettingsStore(std::unique_ptr<QSettings> defaults, std::shared_ptr<Clock> clock = SystemClock::shared(),
                           QObject* parent = nullptr);

    // Tells `files` that the settings file could not be read at creation (at once) and where it is
    // set aside before the first write (when that happens).
    void reportUnreadableFileTo(std::shared_ptr<UnreadableStoreFiles> files);

    // The settings object in use; a write may replace it (after a read error), so the reference
    // holds until the next set.
    QSettings& defaults() const { return *m_defaults; }

    ThresholdMode thresholdMode() const { return m_thresholdMode; }
    double warningPercentage() const { return m_warningPercentage; }
    double criticalPercentage() const { return m_criticalPercentage; }
    qint64 warningAbsoluteBytes() const { return m_warningAbsoluteBytes; }
    qint64 criticalAbsoluteBytes() const { return m_criticalAbsoluteBytes; }
    bool monitoringEnabled() const { return m_monitoringEnabled; }
    bool notificationsEnabled() const { return m_notificationsEnabled; }
    bool launchAtLogin() const { return m_launchAtLogin; }
    // A change-triggered rescan happens only when the last scan is at least this old.
    qint64 rescanIntervalMinutes() const { return m_rescanIntervalMinutes; }
    qint64 reconcileIntervalHours() const { return m_reconcileIntervalHours; }
    // Read and kept; nothing acts on it.
    qint64 remoteRefreshIntervalHours() const { return m_remoteRefreshIntervalHours; }
    qint64 growthAbsoluteBytes() const { return m_growthAbsoluteBytes; }
    double growthRelativeFraction() const { return m_growthRelativeFraction; }
    bool createDraftPullRequests() const { return m_createDraftPullRequests; }
    bool preserveSmallLocalFiles() const { return m_preserveSmallLocalFiles; }
    QString recoveryBranchPrefix() const { return m_recoveryBranchPrefix; }
    qint64 recoveryVaultRetentionDays() const { return m_recoveryVaultRetentionDays; }
    qint64 recoveryVaultMaxFileBytes() const { return m_recoveryVaultMaxFileBytes; }
    std::optional<QString> gitPathOverride() const { return m_gitPathOverride; }
    std::optional<QString> gitHubCLIPathOverride() const { return m_gitHubCLIPathOverride; }
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    bool reduceTransparency() const { return m_reduceTransparency; }
    bool reduceMotion() const { return m_reduceMotion; }

    void setThresholdMode(ThresholdMode value);
    void setWarningPercentage(double value);
    void setCriticalPercentage(double value);
    void setWarningAbsoluteBytes(qint64 value);
    void setCriticalAbsoluteBytes(qint64 value);
    void setMonitoringEnabled(bool value);
    void setNotificationsEnabled(bool value);
    void setLaunchAtLogin(bool value);
    void setRescanIntervalMinutes(qint64 value);
    void setReconcileIntervalHours(qint64 value);
    void setRemoteRefreshIntervalHours(qint64 value);
    void setGrowthAbsoluteBytes(qint64 value);
    void setGrowthRelativeFraction(double value);
    void setCreateDraftPullRequests(bool value);
    void setPreserveSmallLocalFiles(bool value);
    void setRecoveryBranchPrefix(const QString& value);
    void setRecoveryVaultRetentionDays(qint64 value);
    void setRecoveryVaultMaxFileBytes(qint64 value);
    // None removes the key.
    void setGitPathOverride(const std::optional<QString>& value);
    void setGitHubCLIPathOverride(const std::optional<QString>& value);
    void setHasCompletedOnboarding(bool value);
    void setReduceTransparency(bool value);
    void setReduceMotion(bool value);

    QString thresholdModeRaw() const { return toRaw(m_thresholdMode); }
    void setThresholdModeRaw(const QString& raw);
    QVariant gitPathOverrideValue() const;
    void setGitPathOverrideValue(const QVariant& value);
    QVariant gitHubCLIPathOverrideValue() const;
    void setGitHubCLIPathOverrideValue(const QVariant& value);

    // The five settings behind the free-space thresholds, as one value
    // (ThresholdRecommendationService::thresholdsInForce turns them into thresholds).
    ThresholdSettings thresholdSettings() const;
    // The two growth settings with the default window of 24 hours.
    GrowthAlertSettings growthAlert() const;

signals:
    void thresholdModeChanged();
    void warningPercentageChanged();
    void criticalPercentageChanged();
    void warningAbsoluteBytesChanged();
    void criticalAbsoluteBytesChanged();
    void monitoringEnabledChanged();
    void notificationsEnabledChanged();
    void launchAtLoginChanged();
    void rescanIntervalMinutesChanged();
    void reconcileIntervalHoursChanged();
    void remoteRefreshIntervalHoursChanged();
    void growthAbsoluteBytesChanged();
    void growthRelativeFractionChanged();
    void createDraftPullRequestsChanged();
    void preserveSmallLocalFilesChanged();
    void recoveryBranchPrefixChanged();
    void recoveryVaultRetentionDaysChanged();
    void recoveryVaultMaxFileBytesChanged();
    void gitPathOverrideChanged();
    void gitHubCLIPathOverrideChanged();
    void hasCompletedOnboardingChanged();
    void reduceTransparencyChanged();
    void reduceMotionChanged();
    // After any change of a setting that `thresholdSettings` reads.
    void thresholdsChanged();

private:
    // Stores `value` in `field`; only a different value emits `changed` (and `thresholdsChanged`
    // for the settings behind the thresholds). Then the key is written in either case.
    template <class T> void assign(T& field, const T& value, const QString& key, void (SettingsStore::*changed)());
    void writeKey(const QString& key, const QVariant& value);
    void removeKey(const QString& key);
    // Before every write: moves the file aside when it holds bytes that cannot be read. False
    // when that failed, and then nothing may be written.
    bool mayWrite();
    void sync();

    std::unique_ptr<QSettings> m_defaults;
    std::shared_ptr<Clock> m_clock;
    // Why the file could not be read at creation; absent when it could.
    std::optional<QString> m_readProblem;
    std::shared_ptr<UnreadableStoreFiles> m_unreadableFiles;

    ThresholdMode m_thresholdMode = ThresholdSettings::defaultSettings.mode;
    double m_warningPercentage = ThresholdSettings::defaultSettings.warningPercentage;
    double m_criticalPercentage = ThresholdSettings::defaultSettings.criticalPercentage;
    qint64 m_warningAbsoluteBytes = ThresholdSettings::defaultSettings.warningAbsoluteBytes;
    qint64 m_criticalAbsoluteBytes = ThresholdSettings::defaultSettings.criticalAbsoluteBytes;
    bool m_monitoringEnabled = true;
    bool m_notificationsEnabled = false;
    bool m_launchAtLogin = false;
    qint64 m_rescanIntervalMinutes = 30;
    qint64 m_reconcileIntervalHours = 6;
    qint64 m_remoteRefreshIntervalHours = 0;
    qint64 m_growthAbsoluteBytes = GrowthAlertSettings::defaultSettings.absoluteBytes;
    double m_growthRelativeFraction = GrowthAlertSettings::defaultSettings.relativeFraction;
    bool m_createDraftPullRequests = true;
    bool m_preserveSmallLocalFiles = true;
    QString m_recoveryBranchPrefix = defaultRecoveryBranchPrefix;
    qint64 m_recoveryVaultRetentionDays = 90;
    qint64 m_recoveryVaultMaxFileBytes = defaultRecoveryVaultMaxFileBytes;
    std::optional<QString> m_gitPathOverride;
    std::optional<QString> m_gitHubCLIPathOverride;
    bool m_hasCompletedOnboarding = false;
    bool m_reduceTransparency = false;
    bool m_reduceMotion = false;
};
