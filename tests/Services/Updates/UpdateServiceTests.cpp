/*
 * Checks UpdateService, which decides from a build's metadata map whether updating is configured.
 * Only a configured service starts its SoftwareUpdating backend and forwards checks to it, while
 * preference flags reach the backend either way. FakeUpdater takes the backend's place and records
 * calls in a Record that the test still holds after the service owns the updater. The file also
 * covers UnavailableUpdater, DisabledUpdateService and AppVersion's fallback text.
 */
#include "Services/Updates/AppVersion.h"
#include "Services/Updates/DisabledUpdateService.h"
#include "Services/Updates/UnavailableUpdater.h"
#include "Services/Updates/UpdateService.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <thread>

#include <gtest/gtest.h>

namespace {

class FakeUpdater final : public SoftwareUpdating {
public:
    // Shared between the fake and the test, so counts and flags stay readable after the fake is
    // moved into the service.
    struct Record {
        int starts = 0;
        int checks = 0;
        bool canCheck = false;
        bool automaticChecks = false;
        bool automaticDownloads = false;
    };
    explicit FakeUpdater(std::shared_ptr<Record> record) : m_record(std::move(record)) {}

    void startUpdater() override { ++m_record->starts; }
    bool canCheckForUpdates() const override { return m_record->canCheck; }
    void checkForUpdates() override { ++m_record->checks; }
    bool automaticallyChecksForUpdates() const override { return m_record->automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { m_record->automaticChecks = enabled; }
    bool automaticallyDownloadsUpdates() const override { return m_record->automaticDownloads; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override { m_record->automaticDownloads = enabled; }
    // A fixed date, so forwarding through the service can be compared exactly.
    std::optional<QDateTime> lastUpdateCheckDate() const override { return QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()); }

    // Sets the flag and emits the change signal on whichever thread calls it, which lets tests
    // drive the service's reaction from outside.
    void report(bool canCheck)
    {
        m_record->canCheck = canCheck;
        emit canCheckForUpdatesChanged();
    }

private:
    std::shared_ptr<Record> m_record;
};

// Keys come from BuildMetadata, so the cases use the names the service reads. Only the presence
// and type of the values are judged.
const QString feedKey = BuildMetadata::updateFeedURLKey;
const QString keyKey = BuildMetadata::updatePublicKeyKey;
const QString feed = QStringLiteral("https://updates.example.com/appcast.xml");
const QString publicKey = QStringLiteral("base64-public-key");

TEST(UpdateService, ConfigurationProblemNamesWhatIsMissing)
{
    const QString signingText = "No update signing key is configured (TALLOWMERE_UPDATE_PUBLIC_KEY). Updates would be unverifiable, so checking is disabled.";
    const QString feedText = "No update feed URL is configured (TALLOWMERE_UPDATE_FEED_URL).";
    const QString neitherText = "This build has no update feed or signing key, so Tallowmere cannot check for updates.";
    // A value counts as missing when it is absent, empty or not a string, so the integer 42 and a
    // one-element string list both mean no feed. A single space is not trimmed, so it counts as
    // present. A feed without a key names the key, a key without a feed names the feed, and
    // neither gives a third text.
    const std::vector<std::pair<QVariantMap, std::optional<QString>>> cases{
        {{}, neitherText},
        {{{feedKey, feed}, {keyKey, ""}}, signingText},
        {{{feedKey, feed}}, signingText},
        {{{keyKey, publicKey}}, feedText},
        {{{feedKey, ""}, {keyKey, publicKey}}, feedText},
        {{{feedKey, QVariant(42)}, {keyKey, publicKey}}, feedText},
        {{{feedKey, QStringList{feed}}, {keyKey, publicKey}}, feedText},
        {{{feedKey, feed}, {keyKey, publicKey}}, std::nullopt},
        {{{feedKey, " "}, {keyKey, " "}}, std::nullopt}, // not trimmed
    };
    for (const auto& [metadata, problem] : cases) {
        EXPECT_EQ(UpdateService::configurationProblem(metadata), problem);
        EXPECT_EQ(UpdateService::isConfigured(metadata), !problem.has_value());
    }
}

TEST(UpdateService, UnconfiguredBuildNeverStartsOrChecks)
{
    auto record = std::make_shared<FakeUpdater::Record>();
    record->canCheck = true;
    auto updater = std::make_unique<FakeUpdater>(record);
    auto* fake = updater.get();
    // The feed is set but the key is empty, so the build is unconfigured: the backend is never
    // started, and its later report that it can check does not pass through.
    UpdateService service({{feedKey, feed}, {keyKey, ""}}, std::move(updater));

    EXPECT_EQ(record->starts, 0);
    EXPECT_FALSE(service.canCheckForUpdates());
    fake->report(true);
    // Delivers any queued notification before the value is read again.
    QCoreApplication::processEvents();
    EXPECT_FALSE(service.canCheckForUpdates());
    service.checkForUpdates();
    EXPECT_EQ(record->checks, 0);
    // The feed URL is still exposed although checking is off.
    EXPECT_EQ(service.feedURLString(), feed);

    // The preferences still reach the updater.
    service.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(record->automaticChecks);
    EXPECT_TRUE(service.automaticallyChecksForUpdates());
    service.setAutomaticallyDownloadsUpdates(true);
    EXPECT_TRUE(service.automaticallyDownloadsUpdates());
}

TEST(UpdateService, ConfiguredBuildFollowsItsUpdater)
{
    auto record = std::make_shared<FakeUpdater::Record>();
    record->canCheck = true;
    auto updater = std::make_unique<FakeUpdater>(record);
    auto* fake = updater.get();
    UpdateService service({{feedKey, feed}, {keyKey, publicKey}}, std::move(updater));

    // Configured metadata starts the backend exactly once, during construction.
    EXPECT_EQ(record->starts, 1);
    EXPECT_TRUE(service.canCheckForUpdates());
    EXPECT_EQ(service.configurationProblem(), std::nullopt);
    EXPECT_EQ(service.lastUpdateCheckDate(), QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()));

    // The spy is attached after construction, so it counts only changes caused by the reports
    // below.
    QSignalSpy changed(&service, &UpdateChecking::canCheckForUpdatesChanged);
    fake->report(false);
    fake->report(false);
    // qWaitFor runs the event loop until the condition holds or a second passes, because the
    // service may apply a report after the emit returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.canCheckForUpdates(); }, 1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1) << "told only when the value changes";

    // A report from another thread changes the copy on this one.
    std::thread([&] { fake->report(true); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.canCheckForUpdates(); }, 1000));

    // With the copy back to true, the check reaches the backend.
    service.checkForUpdates();
    EXPECT_EQ(record->checks, 1);
}

TEST(UpdateService, ThisPlatformsUpdaterNeverChecksEvenWhenConfigured)
{
    // Without an updater argument the service uses this platform's own, which cannot check however
    // the metadata is set.
    UpdateService service({{feedKey, feed}, {keyKey, publicKey}});
    EXPECT_FALSE(service.canCheckForUpdates());
    service.checkForUpdates();
    EXPECT_FALSE(service.canCheckForUpdates());
    EXPECT_EQ(service.lastUpdateCheckDate(), std::nullopt);

    // Default-constructed, it reads BuildMetadata::main(), so its feed and problem must equal what
    // the static functions give for that map.
    UpdateService shipped;
    EXPECT_EQ(shipped.feedURLString(), UpdateService::feedURL(BuildMetadata::main()));
    EXPECT_EQ(shipped.configurationProblem(), UpdateService::configurationProblem(BuildMetadata::main()));
    EXPECT_FALSE(shipped.canCheckForUpdates());
}

TEST(UnavailableUpdater, KeepsThePreferencesAcrossRuns)
{
    {
        UnavailableUpdater updater;
        EXPECT_FALSE(updater.automaticallyChecksForUpdates());
        updater.setAutomaticallyChecksForUpdates(true);
        updater.setAutomaticallyDownloadsUpdates(false);
    }
    UnavailableUpdater later;
    EXPECT_TRUE(later.automaticallyChecksForUpdates());
    EXPECT_FALSE(later.automaticallyDownloadsUpdates());
    EXPECT_FALSE(later.canCheckForUpdates());
}

TEST(DisabledUpdateService, NeverChecksAndKeepsItsFlags)
{
    DisabledUpdateService service;
    EXPECT_FALSE(service.canCheckForUpdates());
    // Flags set on the disabled service are kept and read back, while checking stays off.
    service.setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(service.automaticallyChecksForUpdates());
    EXPECT_FALSE(service.automaticallyDownloadsUpdates());
    EXPECT_EQ(service.configurationProblem(), "Updates are disabled in this build.");
    EXPECT_EQ(service.feedURLString(), std::nullopt);
    EXPECT_EQ(service.lastUpdateCheckDate(), std::nullopt);
    service.checkForUpdates();
    EXPECT_FALSE(service.canCheckForUpdates());
}

TEST(AppVersion, FallsBackWhenAValueIsMissingOrNotText)
{
    const QString shortKey = BuildMetadata::shortVersionKey;
    const QString buildKey = BuildMetadata::buildVersionKey;
    // A missing short version falls back to 0.0.0, and a build number that is not a string falls
    // back to 0. An empty short version is kept as it is.
    EXPECT_EQ(AppVersion::display({{buildKey, "42"}}), "0.0.0 (42)");
    EXPECT_EQ(AppVersion::display({{shortKey, "1.2.0"}, {buildKey, "7"}}), "1.2.0 (7)");
    EXPECT_EQ(AppVersion::display({{shortKey, ""}, {buildKey, QVariant(7)}}), " (0)");
    EXPECT_EQ(AppVersion::display({}), "0.0.0 (0)");
    // shortVersion reads the running build's metadata, which must hold a non-empty short version.
    EXPECT_EQ(AppVersion::shortVersion(), BuildMetadata::main().value(shortKey).toString());
    EXPECT_FALSE(AppVersion::shortVersion().isEmpty());
}

} // namespace
