#include "Persistence/SettingsStore.h"

#include "Branding/Brand.h"
#include "Persistence/JsonFileAccess.h"
#include "Persistence/JsonSettingsFormat.h"
#include "Shared/Foundation/NumericConversion.h"
#include "Shared/Logging/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace {

// Every key is its setting's property name.
namespace Key {
const QString thresholdMode = QStringLiteral("thresholdMode");
const QString warningPercentage = QStringLiteral("warningPercentage");
const QString criticalPercentage = QStringLiteral("criticalPercentage");
const QString warningAbsoluteBytes = QStringLiteral("warningAbsoluteBytes");
const QString criticalAbsoluteBytes = QStringLiteral("criticalAbsoluteBytes");
const QString monitoringEnabled = QStringLiteral("monitoringEnabled");
const QString notificationsEnabled = QStringLiteral("notificationsEnabled");
const QString launchAtLogin = QStringLiteral("launchAtLogin");
const QString rescanIntervalMinutes = QStringLiteral("rescanIntervalMinutes");
const QString reconcileIntervalHours = QStringLiteral("reconcileIntervalHours");
const QString remoteRefreshIntervalHours = QStringLiteral("remoteRefreshIntervalHours");
const QString growthAbsoluteBytes = QStringLiteral("growthAbsoluteBytes");
const QString growthRelativeFraction = QStringLiteral("growthRelativeFraction");
const QString createDraftPullRequests = QStringLiteral("createDraftPullRequests");
const QString preserveSmallLocalFiles = QStringLiteral("preserveSmallLocalFiles");
const QString recoveryBranchPrefix = QStringLiteral("recoveryBranchPrefix");
const QString recoveryVaultRetentionDays = QStringLiteral("recoveryVaultRetentionDays");
const QString recoveryVaultMaxFileBytes = QStringLiteral("recoveryVaultMaxFileBytes");
const QString gitPathOverride = QStringLiteral("gitPathOverride");
const QString gitHubCLIPathOverride = QStringLiteral("gitHubCLIPathOverride");
const QString hasCompletedOnboarding = QStringLiteral("hasCompletedOnboarding");
const QString reduceTransparency = QStringLiteral("reduceTransparency");
const QString reduceMotion = QStringLiteral("reduceMotion");
} // namespace Key

using JsonSettingsFormat::holdsFloatingPoint;
using JsonSettingsFormat::holdsInteger;

// A number counts when it converts without loss (0 and 1 as booleans, a whole double as an
// integer, a number as text); a boolean or a string is never a number.
double readDouble(const QSettings& settings, const QString& key, double fallback)
{
    const QVariant value = settings.value(key);
    if (holdsFloatingPoint(value))
        return value.toDouble();
    if (holdsInteger(value)) {
        const qint64 integer = value.toLongLong();
        const double converted = static_cast<double>(integer);
        if (converted < 9223372036854775808.0 && static_cast<qint64>(converted) == integer)
            return converted;
    }
    return fallback;
}

qint64 readInt64(const QSettings& settings, const QString& key, qint64 fallback)
{
    const QVariant value = settings.value(key);
    if (holdsInteger(value))
        return value.toLongLong();
    if (holdsFloatingPoint(value)) {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::trunc(number) == number && number >= -9223372036854775808.0
            && number < 9223372036854775808.0)
            return static_cast<qint64>(number);
    }
    return fallback;
}

bool readBool(const QSettings& settings, const QString& key, bool fallback)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (holdsInteger(value) || holdsFloatingPoint(value)) {
        const double number = value.toDouble();
        if (number == 0 || number == 1)
            return number == 1;
    }
    return fallback;
}

std::optional<QString> readString(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (holdsInteger(value))
        return QString::number(value.toLongLong());
    if (holdsFloatingPoint(value) && std::isfinite(value.toDouble()))
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return std::nullopt;
}

// The mode is kept as data: the JSON text of its raw value, quotes included ("\"smart\"").
QByteArray encodedThresholdMode(ThresholdMode mode)
{
    const QByteArray list = QJsonDocument(QJsonArray{toRaw(mode)}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

std::optional<ThresholdMode> decodedThresholdMode(const QVariant& value)
{
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    // The reader wants a list or an object at the top; a single string inside a list is the value.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + value.toByteArray() + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1 || !document.array().at(0).isString())
        return std::nullopt;
    return fromRaw<ThresholdMode>(document.array().at(0).toString());
}

std::optional<QString> optionalFromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QVariant variantFromOptional(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// Whether the settings file holds bytes that cannot be read as settings, or cannot be read at
// all. Asked of the file itself: Qt keeps one copy of each settings file per process, so a second
// QSettings on a file that failed to read reports no error. Nothing there, or an empty file, holds
// nothing to lose.
bool holdsUnreadableBytes(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    if (file.size() == 0)
        return false;
    QSettings::SettingsMap values;
    return !JsonSettingsFormat::read(file, values);
}

} // namespace

std::unique_ptr<QSettings> SettingsStore::userDefaults()
{
    return std::make_unique<QSettings>(JsonSettingsFormat::format(), QSettings::UserScope, Brand::appName, Brand::appName);
}

std::unique_ptr<QSettings> SettingsStore::defaultsAt(const QString& filePath)
{
    return std::make_unique<QSettings>(filePath, JsonSettingsFormat::format());
}

SettingsStore::SettingsStore(std::unique_ptr<QSettings> defaults, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults)), m_clock(std::move(clock))
{
    const QSettings& settings = *m_defaults;
    if (settings.status() != QSettings::NoError || holdsUnreadableBytes(settings.fileName())) {
        const qint64 size = QFileInfo(settings.fileName()).size();
        const QString why = size > JsonSettingsFormat::largestFile
            ? QStringLiteral(" (%1)").arg(JsonFileAccess::tooLarge(size, JsonSettingsFormat::largestFile))
            : QString();
        qCCritical(Log::persistence).noquote()
            << QStringLiteral("Failed to read the settings in %1%2; the defaults are used").arg(settings.fileName(), why);
        m_readProblem = size > JsonSettingsFormat::largestFile ? JsonFileAccess::tooLarge(size, JsonSettingsFormat::largestFile)
                                                               : QStringLiteral("it is not a settings file this version can read");
    }

    m_thresholdMode = decodedThresholdMode(settings.value(Key::thresholdMode)).value_or(ThresholdMode::smart);
    m_warningPercentage = readDouble(settings, Key::warningPercentage, m_warningPercentage);
    m_criticalPercentage = readDouble(settings, Key::criticalPercentage, m_criticalPercentage);
    m_warningAbsoluteBytes = readInt64(settings, Key::warningAbsoluteBytes, m_warningAbsoluteBytes);
    m_criticalAbsoluteBytes = readInt64(settings, Key::criticalAbsoluteBytes, m_criticalAbsoluteBytes);
    m_monitoringEnabled = readBool(settings, Key::monitoringEnabled, m_monitoringEnabled);
    m_notificationsEnabled = readBool(settings, Key::notificationsEnabled, m_notificationsEnabled);
    m_launchAtLogin = readBool(settings, Key::launchAtLogin, m_launchAtLogin);
    m_rescanIntervalMinutes = readInt64(settings, Key::rescanIntervalMinutes, m_rescanIntervalMinutes);
    m_reconcileIntervalHours = readInt64(settings, Key::reconcileIntervalHours, m_reconcileIntervalHours);
    m_remoteRefreshIntervalHours = readInt64(settings, Key::remoteRefreshIntervalHours, m_remoteRefreshIntervalHours);
    m_growthAbsoluteBytes = readInt64(settings, Key::growthAbsoluteBytes, m_growthAbsoluteBytes);
    m_growthRelativeFraction = readDouble(settings, Key::growthRelativeFraction, m_growthRelativeFraction);
    m_createDraftPullRequests = readBool(settings, Key::createDraftPullRequests, m_createDraftPullRequests);
    m_preserveSmallLocalFiles = readBool(settings, Key::preserveSmallLocalFiles, m_preserveSmallLocalFiles);
    m_recoveryBranchPrefix = readString(settings, Key::recoveryBranchPrefix).value_or(m_recoveryBranchPrefix);
    m_recoveryVaultRetentionDays = readInt64(settings, Key::recoveryVaultRetentionDays, m_recoveryVaultRetentionDays);
    m_recoveryVaultMaxFileBytes = readInt64(settings, Key::recoveryVaultMaxFileBytes, m_recoveryVaultMaxFileBytes);
    m_gitPathOverride = readString(settings, Key::gitPathOverride);
    m_gitHubCLIPathOverride = readString(settings, Key::gitHubCLIPathOverride);
    m_hasCompletedOnboarding = readBool(settings, Key::hasCompletedOnboarding, m_hasCompletedOnboarding);
    m_reduceTransparency = readBool(settings, Key::reduceTransparency, m_reduceTransparency);
    m_reduceMotion = readBool(settings, Key::reduceMotion, m_reduceMotion);
}

template <class T> void SettingsStore::assign(T& field, const T& value, const QString& key, void (SettingsStore::*changed)())
{
    if (!(field == value)) {
        field = value;
        emit(this->*changed)();
        const bool behindThresholds = changed == &SettingsStore::thresholdModeChanged
            || changed == &SettingsStore::warningPercentageChanged || changed == &SettingsStore::criticalPercentageChanged
            || changed == &SettingsStore::warningAbsoluteBytesChanged || changed == &SettingsStore::criticalAbsoluteBytesChanged;
        if (behindThresholds)
            emit thresholdsChanged();
    }
    if constexpr (std::is_same_v<T, ThresholdMode>) {
        writeKey(key, encodedThresholdMode(value));
    } else if constexpr (std::is_same_v<T, std::optional<QString>>) {
        if (value)
            writeKey(key, *value);
        else
            removeKey(key);
    } else {
        writeKey(key, QVariant::fromValue(value));
    }
}

void SettingsStore::reportUnreadableFileTo(std::shared_ptr<UnreadableStoreFiles> files)
{
    m_unreadableFiles = std::move(files);
    if (m_unreadableFiles && m_readProblem)
        m_unreadableFiles->noteUnreadable(m_defaults->fileName(), *m_readProblem);
}

bool SettingsStore::mayWrite()
{
    // Checked before every write, whatever was read at creation: another store on the same file,
    // or another program, may have changed it since, and Qt writes over a file it cannot read.
    const QString path = m_defaults->fileName();
    if (holdsUnreadableBytes(path)) {
        auto aside = JsonFileAccess::setAside(path, m_clock->now());
        if (!aside) {
            qCCritical(Log::persistence).noquote() << aside.error().description();
            return false;
        }
        if (*aside) {
            qCWarning(Log::persistence).noquote() << QStringLiteral("Set aside the unreadable settings file as %1").arg(**aside);
            if (m_unreadableFiles)
                m_unreadableFiles->noteSetAside(path, **aside);
        }
    }
    // A QSettings keeps the first error it met for good, which would make every later write look
    // failed; a fresh one on the same file judges the next write by itself.
    if (m_defaults->status() != QSettings::NoError)
        m_defaults = std::make_unique<QSettings>(path, m_defaults->format());
    return true;
}

void SettingsStore::writeKey(const QString& key, const QVariant& value)
{
    if (!mayWrite())
        return;
    m_defaults->setValue(key, value);
    sync();
}

void SettingsStore::removeKey(const QString& key)
{
    if (!mayWrite())
        return;
    m_defaults->remove(key);
    sync();
}

void SettingsStore::sync()
{
    m_defaults->sync();
    if (m_defaults->status() != QSettings::NoError)
        qCWarning(Log::persistence).noquote() << QStringLiteral("Could not write the settings in %1").arg(m_defaults->fileName());
}

void SettingsStore::setThresholdMode(ThresholdMode value) { assign(m_thresholdMode, value, Key::thresholdMode, &SettingsStore::thresholdModeChanged); }
void SettingsStore::setWarningPercentage(double value) { assign(m_warningPercentage, value, Key::warningPercentage, &SettingsStore::warningPercentageChanged); }
void SettingsStore::setCriticalPercentage(double value) { assign(m_criticalPercentage, value, Key::criticalPercentage, &SettingsStore::criticalPercentageChanged); }
void SettingsStore::setWarningAbsoluteBytes(qint64 value) { assign(m_warningAbsoluteBytes, value, Key::warningAbsoluteBytes, &SettingsStore::warningAbsoluteBytesChanged); }
void SettingsStore::setCriticalAbsoluteBytes(qint64 value) { assign(m_criticalAbsoluteBytes, value, Key::criticalAbsoluteBytes, &SettingsStore::criticalAbsoluteBytesChanged); }
void SettingsStore::setMonitoringEnabled(bool value) { assign(m_monitoringEnabled, value, Key::monitoringEnabled, &SettingsStore::monitoringEnabledChanged); }
void SettingsStore::setNotificationsEnabled(bool value) { assign(m_notificationsEnabled, value, Key::notificationsEnabled, &SettingsStore::notificationsEnabledChanged); }
void SettingsStore::setLaunchAtLogin(bool value) { assign(m_launchAtLogin, value, Key::launchAtLogin, &SettingsStore::launchAtLoginChanged); }
void SettingsStore::setRescanIntervalMinutes(qint64 value) { assign(m_rescanIntervalMinutes, value, Key::rescanIntervalMinutes, &SettingsStore::rescanIntervalMinutesChanged); }
void SettingsStore::setReconcileIntervalHours(qint64 value) { assign(m_reconcileIntervalHours, value, Key::reconcileIntervalHours, &SettingsStore::reconcileIntervalHoursChanged); }
void SettingsStore::setRemoteRefreshIntervalHours(qint64 value) { assign(m_remoteRefreshIntervalHours, value, Key::remoteRefreshIntervalHours, &SettingsStore::remoteRefreshIntervalHoursChanged); }
void SettingsStore::setGrowthAbsoluteBytes(qint64 value) { assign(m_growthAbsoluteBytes, value, Key::growthAbsoluteBytes, &SettingsStore::growthAbsoluteBytesChanged); }
void SettingsStore::setGrowthRelativeFraction(double value) { assign(m_growthRelativeFraction, value, Key::growthRelativeFraction, &SettingsStore::growthRelativeFractionChanged); }
void SettingsStore::setCreateDraftPullRequests(bool value) { assign(m_createDraftPullRequests, value, Key::createDraftPullRequests, &SettingsStore::createDraftPullRequestsChanged); }
void SettingsStore::setPreserveSmallLocalFiles(bool value) { assign(m_preserveSmallLocalFiles, value, Key::preserveSmallLocalFiles, &SettingsStore::preserveSmallLocalFilesChanged); }
void SettingsStore::setRecoveryBranchPrefix(const QString& value) { assign(m_recoveryBranchPrefix, value, Key::recoveryBranchPrefix, &SettingsStore::recoveryBranchPrefixChanged); }
void SettingsStore::setRecoveryVaultRetentionDays(qint64 value) { assign(m_recoveryVaultRetentionDays, value, Key::recoveryVaultRetentionDays, &SettingsStore::recoveryVaultRetentionDaysChanged); }
void SettingsStore::setRecoveryVaultMaxFileBytes(qint64 value) { assign(m_recoveryVaultMaxFileBytes, value, Key::recoveryVaultMaxFileBytes, &SettingsStore::recoveryVaultMaxFileBytesChanged); }
void SettingsStore::setGitPathOverride(const std::optional<QString>& value) { assign(m_gitPathOverride, value, Key::gitPathOverride, &SettingsStore::gitPathOverrideChanged); }
void SettingsStore::setGitHubCLIPathOverride(const std::optional<QString>& value) { assign(m_gitHubCLIPathOverride, value, Key::gitHubCLIPathOverride, &SettingsStore::gitHubCLIPathOverrideChanged); }
void SettingsStore::setHasCompletedOnboarding(bool value) { assign(m_hasCompletedOnboarding, value, Key::hasCompletedOnboarding, &SettingsStore::hasCompletedOnboardingChanged); }
void SettingsStore::setReduceTransparency(bool value) { assign(m_reduceTransparency, value, Key::reduceTransparency, &SettingsStore::reduceTransparencyChanged); }
void SettingsStore::setReduceMotion(bool value) { assign(m_reduceMotion, value, Key::reduceMotion, &SettingsStore::reduceMotionChanged); }

void SettingsStore::setThresholdModeRaw(const QString& raw)
{
    if (const auto mode = fromRaw<ThresholdMode>(raw))
        setThresholdMode(*mode);
    else
        qCWarning(Log::app).noquote() << QStringLiteral("Ignored the unknown threshold mode \"%1\"").arg(raw);
}

QVariant SettingsStore::gitPathOverrideValue() const { return variantFromOptional(m_gitPathOverride); }
void SettingsStore::setGitPathOverrideValue(const QVariant& value) { setGitPathOverride(optionalFromVariant(value)); }
QVariant SettingsStore::gitHubCLIPathOverrideValue() const { return variantFromOptional(m_gitHubCLIPathOverride); }
void SettingsStore::setGitHubCLIPathOverrideValue(const QVariant& value) { setGitHubCLIPathOverride(optionalFromVariant(value)); }

ThresholdSettings SettingsStore::thresholdSettings() const
{
    return {m_thresholdMode, m_warningPercentage, m_criticalPercentage, m_warningAbsoluteBytes, m_criticalAbsoluteBytes};
}

GrowthAlertSettings SettingsStore::growthAlert() const
{
    return {m_growthAbsoluteBytes, m_growthRelativeFraction, GrowthAlertSettings::defaultSettings.windowHours};
}
