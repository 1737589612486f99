/*
 * Checks SettingsStore against a JSON settings file in a temporary folder, and checks
 * JsonSettingsFormat on its own. The fixture tests build stores over one settings path with a
 * shared manual clock. Raw JSON goes in through writeSettings, and storedSettings reads back what
 * the store saved, so each test covers both reading and what reaches disk. The tests cover
 * defaults, fallback on wrong types, lossless number conversion, the byte-wrapped threshold mode,
 * signals, meta-object properties, setting aside unreadable or oversized files, and where the user
 * file lives.
 */
#include "Persistence/JsonSettingsFormat.h"
#include "Persistence/SettingsStore.h"
#include "Support/ByteUnits.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryFolder.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Wraps raw bytes the way the settings format stores them: base64 text as Latin-1 under a "data"
// key. For example, the 12 bytes of "\"percentage\"" become one base64 string.
QJsonObject dataValue(const QByteArray& bytes)
{
    return {{"data", QString::fromLatin1(bytes.toBase64())}};
}

// Each test gets a fresh temporary folder. Every store made in a test shares m_clock, so advancing
// it changes the timestamp suffix of any set-aside file.
class SettingsStoreTest : public ::testing::Test {
protected:
    // The path is nested under "config", so a test can see whether the store created folders it
    // never needed.
    QString settingsPath() const { return m_folder.filePath("config/Tallowmere/Tallowmere.json"); }
    std::unique_ptr<SettingsStore> makeStore() const
    {
        // Each call builds a new store that reads the file again, which is how tests prove a value
        // reached disk rather than staying in memory.
        return std::make_unique<SettingsStore>(SettingsStore::defaultsAt(settingsPath()), m_clock);
    }
    void writeSettings(const QJsonObject& object) const
    {
        m_folder.write("config/Tallowmere/Tallowmere.json", QJsonDocument(object).toJson());
    }
    QJsonObject storedSettings() const
    {
        QFile file(settingsPath());
        // A missing file gives an empty object, and so does text that is not a JSON object,
        // because fromJson then yields a null document. Tests can therefore compare whole contents
        // exactly.
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

    TemporaryFolder m_folder;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
};

// A store that only reads must leave the disk untouched: no settings file and not even the
// "config" folder.
TEST_F(SettingsStoreTest, AnEmptyDomainGivesTheDefaultsAndWritesNothing)
{
    const auto store = makeStore();
    EXPECT_EQ(store->thresholdMode(), ThresholdMode::smart);
    EXPECT_EQ(store->warningPercentage(), 0.15);
    EXPECT_EQ(store->criticalPercentage(), 0.07);
    EXPECT_EQ(store->warningAbsoluteBytes(), 40 * GiB);
    EXPECT_EQ(store->criticalAbsoluteBytes(), 20 * GiB);
    EXPECT_TRUE(store->monitoringEnabled());
    EXPECT_FALSE(store->notificationsEnabled());
    EXPECT_FALSE(store->launchAtLogin());
    EXPECT_EQ(store->rescanIntervalMinutes(), 30);
    EXPECT_EQ(store->reconcileIntervalHours(), 6);
    EXPECT_EQ(store->remoteRefreshIntervalHours(), 0);
    EXPECT_EQ(store->growthAbsoluteBytes(), 5 * GiB);
    EXPECT_EQ(store->growthRelativeFraction(), 0.25);
    EXPECT_TRUE(store->createDraftPullRequests());
    EXPECT_TRUE(store->preserveSmallLocalFiles());
    EXPECT_EQ(store->recoveryBranchPrefix(), "tallowmere/recovery");
    EXPECT_EQ(store->recoveryVaultRetentionDays(), 90);
    EXPECT_EQ(store->recoveryVaultMaxFileBytes(), 8 * 1048576);
    EXPECT_EQ(store->gitPathOverride(), std::nullopt);
    EXPECT_EQ(store->gitHubCLIPathOverride(), std::nullopt);
    EXPECT_FALSE(store->hasCompletedOnboarding());
    EXPECT_FALSE(store->reduceTransparency());
    EXPECT_FALSE(store->reduceMotion());
    EXPECT_FALSE(QFile::exists(settingsPath()));
    EXPECT_FALSE(QDir(m_folder.filePath("config")).exists());
}

TEST_F(SettingsStoreTest, AValueOfTheWrongTypeGivesTheDefault)
{
    // Each key gets a value of a wrong or borderline type. The inline comments give the rule each
    // one tests, and "unrelated" checks that unknown keys survive.
    writeSettings({
        {"warningPercentage", "0.3"},                       // a string is never a number
        {"criticalPercentage", 1},                          // an integer is a lossless double
        {"monitoringEnabled", false},
        {"notificationsEnabled", 2},                        // only 0 and 1 are booleans
        {"launchAtLogin", "true"},
        {"rescanIntervalMinutes", 45.5},                    // a fraction is not an integer
        {"reconcileIntervalHours", -3},                     // kept: nothing is range-checked
        {"remoteRefreshIntervalHours", true},               // a boolean is not a number
        {"warningAbsoluteBytes", QJsonValue(qint64(9'007'199'254'740'993))},
        {"criticalAbsoluteBytes", 1e30},                    // beyond 64 bits
        {"growthRelativeFraction", 1.5},
        {"growthAbsoluteBytes", 2e9},                       // a whole double counts
        {"recoveryBranchPrefix", true},                     // a boolean is not a string
        {"gitPathOverride", QJsonArray{"/usr/bin/git"}},
        {"gitHubCLIPathOverride", "/opt/gh/bin/gh"},
        {"hasCompletedOnboarding", QJsonValue::Null},
        {"createDraftPullRequests", QJsonArray{false}},
        {"thresholdMode", "percentage"},                    // the plain string, not data
        {"unrelated", "kept"},
    });
    const auto store = makeStore();
    EXPECT_EQ(store->warningPercentage(), 0.15);
    // The integer 1 converts to the double 1.0 without loss, so it is kept.
    EXPECT_EQ(store->criticalPercentage(), 1.0);
    EXPECT_FALSE(store->monitoringEnabled());
    EXPECT_FALSE(store->notificationsEnabled());
    EXPECT_FALSE(store->launchAtLogin());
    EXPECT_EQ(store->rescanIntervalMinutes(), 30);
    EXPECT_EQ(store->reconcileIntervalHours(), -3);
    EXPECT_EQ(store->remoteRefreshIntervalHours(), 0);
    // This integer is 2^53 + 1, which no double holds exactly. Getting it back unchanged shows the
    // value is read as a 64-bit integer, not through a double.
    EXPECT_EQ(store->warningAbsoluteBytes(), 9'007'199'254'740'993);
    // 1e30 is a whole number but lies beyond the qint64 range, so the default of 20 GiB is used.
    EXPECT_EQ(store->criticalAbsoluteBytes(), 20 * GiB);
    EXPECT_EQ(store->growthRelativeFraction(), 1.5);
    EXPECT_EQ(store->growthAbsoluteBytes(), 2'000'000'000);
    EXPECT_EQ(store->recoveryBranchPrefix(), "tallowmere/recovery");
    EXPECT_EQ(store->gitPathOverride(), std::nullopt);
    EXPECT_EQ(store->gitHubCLIPathOverride(), "/opt/gh/bin/gh");
    EXPECT_FALSE(store->hasCompletedOnboarding());
    EXPECT_TRUE(store->createDraftPullRequests());
    // A bare string is not the base64 "data" wrapper that the threshold mode needs, so the default
    // smart mode is used.
    EXPECT_EQ(store->thresholdMode(), ThresholdMode::smart);

    // Keys the store does not know, and values it could not use, survive its writes.
    store->setLaunchAtLogin(true);
    // A setter rewrites the file but only replaces its own key. The unknown key and the array the
    // store could not use stay as they were.
    const QJsonObject stored = storedSettings();
    EXPECT_EQ(stored["unrelated"], "kept");
    EXPECT_EQ(stored["createDraftPullRequests"], QJsonArray{false});
    EXPECT_EQ(stored["launchAtLogin"], true);
}

TEST_F(SettingsStoreTest, ANumberCountsUnderAnyKeyItConvertsToWithoutLoss)
{
    // Each row holds a key, its raw JSON value, an accessor wrapped in a QVariant so all types
    // compare the same way, and the expected result.
    const struct {
        const char* key;
        QJsonValue stored;
        std::function<QVariant(const SettingsStore&)> read;
        QVariant expected;
    } cases[] = {
        {"monitoringEnabled", 0, [](const SettingsStore& s) { return QVariant(s.monitoringEnabled()); }, false},
        {"notificationsEnabled", 1.0, [](const SettingsStore& s) { return QVariant(s.notificationsEnabled()); }, true},
        {"launchAtLogin", 1, [](const SettingsStore& s) { return QVariant(s.launchAtLogin()); }, true},
        {"preserveSmallLocalFiles", 0.0, [](const SettingsStore& s) { return QVariant(s.preserveSmallLocalFiles()); }, false},
        // Any other number would lose something; a string never counts.
        {"hasCompletedOnboarding", 0.5, [](const SettingsStore& s) { return QVariant(s.hasCompletedOnboarding()); }, false},
        {"reduceMotion", 2, [](const SettingsStore& s) { return QVariant(s.reduceMotion()); }, false},
        {"createDraftPullRequests", "0", [](const SettingsStore& s) { return QVariant(s.createDraftPullRequests()); }, true},
        {"recoveryBranchPrefix", 7, [](const SettingsStore& s) { return QVariant(s.recoveryBranchPrefix()); }, "7"},
        {"gitPathOverride", 2.5, [](const SettingsStore& s) { return QVariant(s.gitPathOverride().value_or("none")); }, "2.5"},
        {"gitHubCLIPathOverride", QJsonValue(qint64(9'007'199'254'740'993)),
         [](const SettingsStore& s) { return QVariant(s.gitHubCLIPathOverride().value_or("none")); }, "9007199254740993"},
    };
    for (const auto& c : cases) {
        // Each round writes a file with just one key, so an earlier case's key cannot change a
        // later result.
        writeSettings({{c.key, c.stored}});
        // The key is streamed into the failure message to show which row failed.
        EXPECT_EQ(c.read(*makeStore()), c.expected) << c.key;
    }
}

TEST_F(SettingsStoreTest, TheThresholdModeIsReadOnlyFromTheJsonTextOfItsRawValue)
{
    // A mode is expected only when "data" decodes as base64 into JSON text that is exactly one
    // string matching a raw value. Surrounding whitespace is allowed. Anything else, including a
    // wrong case, two values, an array, empty bytes, bad base64 or a non-object value, gives
    // smart.
    const std::pair<QJsonValue, ThresholdMode> cases[] = {
        {dataValue("\"percentage\""), ThresholdMode::percentage},
        {dataValue("\"absolute\""), ThresholdMode::absolute},
        {dataValue(" \"absolute\"\n"), ThresholdMode::absolute},
        {dataValue("absolute"), ThresholdMode::smart},            // not JSON
        {dataValue("\"Absolute\""), ThresholdMode::smart},        // raw values match exactly
        {dataValue("\"absolute\",\"percentage\""), ThresholdMode::smart},
        {dataValue("[\"absolute\"]"), ThresholdMode::smart},
        {dataValue(""), ThresholdMode::smart},
        {QJsonObject{{"data", "%%%"}}, ThresholdMode::smart},
        {"absolute", ThresholdMode::smart},
        {2, ThresholdMode::smart},
    };
    for (const auto& [value, mode] : cases) {
        // Each case gets its own folder and file, so no case reads another case's settings.
        TemporaryFolder folder;
        folder.write("settings.json", QJsonDocument(QJsonObject{{"thresholdMode", value}}).toJson());
        SettingsStore store(SettingsStore::defaultsAt(folder.filePath("settings.json")), m_clock);
        // On failure, the message prints the case value as compact JSON.
        EXPECT_EQ(store.thresholdMode(), mode) << QJsonDocument(QJsonObject{{"v", value}}).toJson(QJsonDocument::Compact).toStdString();
    }
}

// Every setter is given a non-default value. The inner block ends the first store before the file
// and a second store are checked.
TEST_F(SettingsStoreTest, EverySettingIsWrittenWithItsTypeAndReadBack)
{
    {
        const auto store = makeStore();
        store->setThresholdMode(ThresholdMode::percentage);
        store->setWarningPercentage(0.2);
        store->setCriticalPercentage(1.0);
        store->setWarningAbsoluteBytes(9'007'199'254'740'993);
        // Negative and zero values are accepted as given, since no setter here range-checks.
        store->setCriticalAbsoluteBytes(-1);
        store->setMonitoringEnabled(false);
        store->setNotificationsEnabled(true);
        store->setLaunchAtLogin(true);
        store->setRescanIntervalMinutes(5);
        store->setReconcileIntervalHours(0);
        store->setRemoteRefreshIntervalHours(12);
        store->setGrowthAbsoluteBytes(GiB);
        store->setGrowthRelativeFraction(0.5);
        store->setCreateDraftPullRequests(false);
        store->setPreserveSmallLocalFiles(false);
        store->setRecoveryBranchPrefix("ada/rescue");
        store->setRecoveryVaultRetentionDays(7);
        store->setRecoveryVaultMaxFileBytes(1024);
        store->setGitPathOverride("/usr/local/bin/git");
        // An empty path is a value: it is stored as "" and read back as "", not treated as
        // clearing the override.
        store->setGitHubCLIPathOverride("");
        store->setHasCompletedOnboarding(true);
        store->setReduceTransparency(true);
        store->setReduceMotion(true);
    }
    const QJsonObject stored = storedSettings();
    EXPECT_EQ(stored["thresholdMode"], dataValue("\"percentage\""));
    // The decoded wrapper is exactly 12 bytes, the ten letters plus two quotes, so the mode is
    // written as compact JSON text with no padding.
    EXPECT_EQ(QByteArray::fromBase64(stored["thresholdMode"]["data"].toString().toLatin1()).size(), 12);
    EXPECT_EQ(stored["warningPercentage"], 0.2);
    EXPECT_TRUE(stored["monitoringEnabled"].isBool());
    // toInteger keeps the value from being rounded through a double, which would lose 2^53 + 1.
    EXPECT_EQ(stored["warningAbsoluteBytes"].toInteger(), 9'007'199'254'740'993);
    EXPECT_EQ(stored["recoveryBranchPrefix"], "ada/rescue");
    EXPECT_EQ(stored["gitHubCLIPathOverride"], "");

    const auto store = makeStore();
    EXPECT_EQ(store->thresholdMode(), ThresholdMode::percentage);
    EXPECT_EQ(store->warningPercentage(), 0.2);
    EXPECT_EQ(store->criticalPercentage(), 1.0);
    EXPECT_EQ(store->warningAbsoluteBytes(), 9'007'199'254'740'993);
    EXPECT_EQ(store->criticalAbsoluteBytes(), -1);
    EXPECT_FALSE(store->monitoringEnabled());
    EXPECT_TRUE(store->notificationsEnabled());
    EXPECT_TRUE(store->launchAtLogin());
    EXPECT_EQ(store->rescanIntervalMinutes(), 5);
    EXPECT_EQ(store->reconcileIntervalHours(), 0);
    EXPECT_EQ(store->remoteRefreshIntervalHours(), 12);
    EXPECT_EQ(store->growthAbsoluteBytes(), GiB);
    EXPECT_EQ(store->growthRelativeFraction(), 0.5);
    EXPECT_FALSE(store->createDraftPullRequests());
    EXPECT_FALSE(store->preserveSmallLocalFiles());
    EXPECT_EQ(store->recoveryBranchPrefix(), "ada/rescue");
    EXPECT_EQ(store->recoveryVaultRetentionDays(), 7);
    EXPECT_EQ(store->recoveryVaultMaxFileBytes(), 1024);
    EXPECT_EQ(store->gitPathOverride(), "/usr/local/bin/git");
    EXPECT_EQ(store->gitHubCLIPathOverride(), "");
    EXPECT_TRUE(store->hasCompletedOnboarding());
    EXPECT_TRUE(store->reduceTransparency());
    EXPECT_TRUE(store->reduceMotion());
}

TEST_F(SettingsStoreTest, ClearingAnOverrideRemovesItsKey)
{
    makeStore()->setGitPathOverride("/usr/local/bin/git");
    ASSERT_TRUE(storedSettings().contains("gitPathOverride"));
    // Passing nullopt removes the key from the file instead of storing an empty or null value. A
    // fresh store then reads the override as absent.
    makeStore()->setGitPathOverride(std::nullopt);
    EXPECT_FALSE(storedSettings().contains("gitPathOverride"));
    EXPECT_EQ(makeStore()->gitPathOverride(), std::nullopt);
}

// Setters write even when the value does not change, but emit signals only on a real change.
// thresholdsChanged fires with the per-field signal of a threshold field.
TEST_F(SettingsStoreTest, AnEqualValueIsWrittenButNotifiesNobody)
{
    const auto store = makeStore();
    QSignalSpy changed(store.get(), &SettingsStore::warningPercentageChanged);
    QSignalSpy thresholds(store.get(), &SettingsStore::thresholdsChanged);
    QSignalSpy other(store.get(), &SettingsStore::criticalPercentageChanged);

    // 0.15 equals the default, so no signal fires, yet the key is still written to the file.
    store->setWarningPercentage(0.15);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(thresholds.count(), 0);
    EXPECT_EQ(storedSettings()["warningPercentage"], 0.15);

    store->setWarningPercentage(0.2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(thresholds.count(), 1);
    // A change to one field leaves the other fields' signals silent.
    EXPECT_EQ(other.count(), 0);

    QSignalSpy mode(store.get(), &SettingsStore::thresholdModeChanged);
    // smart is already the current mode, so there is no signal, but the key is still written.
    store->setThresholdMode(ThresholdMode::smart);
    EXPECT_EQ(mode.count(), 0);
    EXPECT_TRUE(storedSettings().contains("thresholdMode"));

    QSignalSpy prefix(store.get(), &SettingsStore::recoveryBranchPrefixChanged);
    store->setRecoveryBranchPrefix("tallowmere/recovery");
    store->setGrowthRelativeFraction(0.3);
    EXPECT_EQ(prefix.count(), 0);
    // Growth settings have their own signals, so the thresholds signal count stays at 1 after the
    // growth change.
    EXPECT_EQ(thresholds.count(), 1) << "the growth rule is not a threshold";
}

TEST_F(SettingsStoreTest, PropertiesWorkThroughTheMetaObject)
{
    const auto store = makeStore();
    QSignalSpy mode(store.get(), &SettingsStore::thresholdModeChanged);
    // Through the meta-object the mode reads as a lowercase name string, and it can be set from
    // one.
    EXPECT_EQ(store->property("thresholdMode"), "smart");
    EXPECT_TRUE(store->setProperty("thresholdMode", "absolute"));
    EXPECT_EQ(store->thresholdMode(), ThresholdMode::absolute);
    {
        // "Fixed amount" is not a mode name, so the value is rejected. The capture holds the
        // resulting log output for the scope, and afterwards the mode and the signal count are
        // unchanged.
        LogCapture log("com.tallowmere.app.app");
        store->setProperty("thresholdMode", "Fixed amount");
    }
    EXPECT_EQ(store->thresholdMode(), ThresholdMode::absolute);
    EXPECT_EQ(mode.count(), 1);

    // An unset override reads as an invalid QVariant. Setting a null variant clears it again.
    EXPECT_FALSE(store->property("gitPathOverride").isValid());
    store->setProperty("gitPathOverride", "/opt/git");
    EXPECT_EQ(store->gitPathOverride(), "/opt/git");
    store->setProperty("gitPathOverride", QVariant::fromValue(nullptr));
    EXPECT_EQ(store->gitPathOverride(), std::nullopt);

    store->setProperty("rescanIntervalMinutes", 10);
    EXPECT_EQ(store->rescanIntervalMinutes(), 10);
    // A write through setProperty persists just like the typed setter does.
    EXPECT_EQ(storedSettings()["rescanIntervalMinutes"], 10);
}

TEST_F(SettingsStoreTest, ThresholdAndGrowthSettingsComeAsOneValue)
{
    const auto store = makeStore();
    EXPECT_EQ(store->thresholdSettings(), ThresholdSettings::defaultSettings);

    store->setThresholdMode(ThresholdMode::percentage);
    store->setWarningPercentage(0.333);
    store->setCriticalPercentage(0.1);
    store->setWarningAbsoluteBytes(10 * GiB);
    // The values come back exactly as set, even though the critical amount exceeds the warning
    // amount.
    store->setCriticalAbsoluteBytes(30 * GiB);
    const ThresholdSettings expected{ThresholdMode::percentage, 0.333, 0.1, 10 * GiB, 30 * GiB};
    EXPECT_EQ(store->thresholdSettings(), expected);
    // A fresh store builds the same tuple from the file.
    EXPECT_EQ(makeStore()->thresholdSettings(), expected);

    store->setGrowthAbsoluteBytes(GiB);
    store->setGrowthRelativeFraction(0.5);
    const GrowthAlertSettings growth = store->growthAlert();
    EXPECT_EQ(growth.absoluteBytes, GiB);
    EXPECT_EQ(growth.relativeFraction, 0.5);
    // windowHours has no setter here and reads as 24 hours.
    EXPECT_EQ(growth.windowHours, 24);
}

TEST_F(SettingsStoreTest, AnUnreadableSettingsFileIsSetAsideBeforeTheFirstWrite)
{
    // Truncated JSON that cannot be parsed.
    const QByteArray broken = "{\"monitoringEnabled\": false,";
    m_folder.write("config/Tallowmere/Tallowmere.json", broken);
    LogCapture log("com.tallowmere.app.persistence");
    const auto store = makeStore();
    // The broken file gives defaults and exactly one critical log, but it stays in place until a
    // write.
    EXPECT_TRUE(store->monitoringEnabled());
    EXPECT_EQ(log.messages(QtCriticalMsg).size(), 1);

    // The first write moves the broken bytes to the settings path plus ".unreadable-" and the
    // clock's timestamp. It then writes a fresh file that holds only the new key.
    store->setNotificationsEnabled(true);
    const QString aside = settingsPath() + ".unreadable-20260101T000000Z";
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
    EXPECT_EQ(storedSettings(), (QJsonObject{{"notificationsEnabled", true}}));
    store->setLaunchAtLogin(true);
    // The second write sets nothing aside. The folder holds just the settings file and the one
    // set-aside copy.
    EXPECT_EQ(QDir(QFileInfo(settingsPath()).path()).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(makeStore()->launchAtLogin());
}

TEST_F(SettingsStoreTest, ASettingsFileTooLargeToBeSettingsIsNotReadAndIsSetAside)
{
    // Valid JSON, padded past what any settings file needs.
    const QByteArray large = QByteArray("{\"monitoringEnabled\": false}").leftJustified(JsonSettingsFormat::largestFile + 1, ' ');
    m_folder.write("config/Tallowmere/Tallowmere.json", large);
    LogCapture log("com.tallowmere.app.persistence");
    const auto store = makeStore();
    EXPECT_TRUE(store->monitoringEnabled());
    const QStringList errors = log.messages(QtCriticalMsg);
    ASSERT_EQ(errors.size(), 1);
    // The single critical message must name the size limit.
    EXPECT_TRUE(errors.front().contains(QStringLiteral("more than the %1").arg(JsonSettingsFormat::largestFile))) << errors.front().toStdString();

    store->setNotificationsEnabled(true);
    QFile kept(settingsPath() + ".unreadable-20260101T000000Z");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The whole oversized file is set aside, not a truncated part of it.
    EXPECT_EQ(kept.size(), large.size());
    EXPECT_EQ(storedSettings(), (QJsonObject{{"notificationsEnabled", true}}));
}

TEST_F(SettingsStoreTest, UnreadableBytesAreSetAsideBeforeAnyWriteWhateverTheNumberOfStores)
{
    // The same truncated JSON as above, this time read by two stores.
    const QByteArray broken = "{\"monitoringEnabled\": false,";
    m_folder.write("config/Tallowmere/Tallowmere.json", broken);
    LogCapture log("com.tallowmere.app.persistence");
    // Qt reads the file once per process: the second store gets the first one's copy, without
    // the error.
    const auto first = makeStore();
    const auto second = makeStore();
    EXPECT_TRUE(second->monitoringEnabled());
    EXPECT_EQ(log.messages(QtCriticalMsg).size(), 2);

    // The write goes through the second store, which sets the broken bytes aside first.
    second->setNotificationsEnabled(true);
    const QString aside = settingsPath() + ".unreadable-20260101T000000Z";
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
    EXPECT_EQ(storedSettings(), (QJsonObject{{"notificationsEnabled", true}}));

    // The first store's write joins the readable file; nothing more is set aside.
    first->setLaunchAtLogin(true);
    // The first store's later write adds its key to the readable file instead of replacing it, and
    // the folder still holds just two files.
    EXPECT_EQ(storedSettings(), (QJsonObject{{"notificationsEnabled", true}, {"launchAtLogin", true}}));
    EXPECT_EQ(QDir(QFileInfo(settingsPath()).path()).entryList(QDir::Files).size(), 2);

    // Bytes that turn unreadable later (another program) are set aside at the next write, too.
    m_clock->advance(std::chrono::seconds(1));
    // The file is overwritten behind the stores' backs after they have loaded.
    m_folder.write("config/Tallowmere/Tallowmere.json", "not settings");
    first->setMonitoringEnabled(false);
    QFile later(settingsPath() + ".unreadable-20260101T000001Z");
    ASSERT_TRUE(later.open(QIODevice::ReadOnly));
    EXPECT_EQ(later.readAll(), "not settings");
    EXPECT_EQ(storedSettings().value("monitoringEnabled"), QJsonValue(false));

    // Every write succeeded: the only warnings name the set-aside files.
    const QStringList warnings = log.messages(QtWarningMsg);
    // Each set-aside produces exactly one warning naming its new path, and no other warnings
    // appear.
    EXPECT_EQ(warnings, (QStringList{"Set aside the unreadable settings file as " + aside,
                                     "Set aside the unreadable settings file as " + settingsPath()
                                         + ".unreadable-20260101T000001Z"}))
        << warnings.join('\n').toStdString();
}

TEST_F(SettingsStoreTest, TheUserSettingsLiveInTheConfigurationFolder)
{
    const auto defaults = SettingsStore::userDefaults();
    // The user file sits under XDG_CONFIG_HOME, in a folder with the same name as the file's base
    // name.
    EXPECT_EQ(defaults->fileName(), QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Tallowmere/Tallowmere.json");
}

TEST(JsonSettingsFormat, KeepsTheTypeOfEveryValue)
{
    // These values would blur in plain JSON: a boolean next to the string "true", 2^53 + 1, bytes
    // holding a NUL, 0xff and a quote, and a mixed list.
    const QSettings::SettingsMap written{
        {"flag", false},
        {"count", QVariant::fromValue<qint64>(9'007'199'254'740'993)},
        {"small", 3},
        {"fraction", 0.25},
        {"text", "true"},
        {"bytes", QByteArray("\x00\xff\"", 3)},
        {"list", QVariantList{1, "a"}},
    };
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(JsonSettingsFormat::write(buffer, written));
    const QJsonObject file = QJsonDocument::fromJson(buffer.data()).object();
    EXPECT_EQ(file["flag"], false);
    EXPECT_EQ(file["text"], "true");
    // Raw bytes are written in the same base64 "data" wrapper that dataValue builds.
    EXPECT_EQ(file["bytes"], dataValue(QByteArray("\x00\xff\"", 3)));

    // The same buffer is rewound and read back through the format's reader.
    buffer.seek(0);
    QSettings::SettingsMap read;
    ASSERT_TRUE(JsonSettingsFormat::read(buffer, read));
    EXPECT_EQ(read["flag"].typeId(), QMetaType::Bool);
    EXPECT_EQ(read["count"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(read["count"].toLongLong(), 9'007'199'254'740'993);
    // Whole numbers come back as qint64 even when they were written as int.
    EXPECT_EQ(read["small"], QVariant::fromValue<qint64>(3));
    EXPECT_EQ(read["fraction"], 0.25);
    EXPECT_EQ(read["text"].typeId(), QMetaType::QString);
    EXPECT_EQ(read["bytes"], QByteArray("\x00\xff\"", 3));
    EXPECT_EQ(QJsonValue::fromVariant(read["list"]), (QJsonArray{1, "a"}));

    // A top-level array, a truncated object and INI-style text must each make read fail.
    for (const QByteArray& broken : {QByteArray("[1, 2]"), QByteArray("{\"a\": "), QByteArray("flag=true")}) {
        QBuffer input;
        input.setData(broken);
        input.open(QIODevice::ReadOnly);
        QSettings::SettingsMap ignored;
        EXPECT_FALSE(JsonSettingsFormat::read(input, ignored)) << broken.toStdString();
    }
}

} // namespace
