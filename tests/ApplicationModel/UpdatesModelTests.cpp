/*
 * Tests that UpdatesModel mirrors an UpdateChecking object and emits one change signal per member.
 * CheckingUpdater keeps plain fields; its checkForUpdates stamps a fixed check time at once. Its
 * becomeCheckable emits only canCheckForUpdatesChanged while also clearing the configuration
 * problem, so the model must re-read the problem on that one signal. The test counts signals to
 * show that setting an unchanged value emits nothing, and that becoming checkable does not
 * re-announce the check date.
 */
#include "ApplicationModel/Areas/UpdatesModel.h"

#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// An updater whose check completes at once and is remembered; it announces nothing but the
// ability to check, as the real one does.
class CheckingUpdater final : public UpdateChecking {
public:
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool enabled) override { checks = enabled; }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool enabled) override { downloads = enabled; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck; }
    std::optional<QString> feedURLString() const override { return feed; }
    std::optional<QString> configurationProblem() const override { return problem; }
    // A fixed instant lets the test compare the date the model reports.
    void checkForUpdates() override { lastCheck = QDateTime::fromSecsSinceEpoch(1000, QTimeZone::utc()); }

    // Both canCheck and problem change, but only one signal is raised.
    void becomeCheckable()
    {
        canCheck = true;
        problem.reset();
        emit canCheckForUpdatesChanged();
    }

    bool canCheck = false;
    bool checks = false;
    bool downloads = false;
    std::optional<QDateTime> lastCheck;
    std::optional<QString> feed = QStringLiteral("https://example.invalid/appcast.xml");
    std::optional<QString> problem = QStringLiteral("No key.");
};

} // namespace

TEST(UpdatesModel, EveryMemberNotifiesWhenTheUpdaterChangesIt)
{
    auto updater = std::make_shared<CheckingUpdater>();
    UpdatesModel updates(updater);
    // No check has happened yet, so the model's value is null.
    EXPECT_TRUE(updates.lastUpdateCheckDate().isNull());
    EXPECT_EQ(updates.feedURL().toString(), QStringLiteral("https://example.invalid/appcast.xml"));

    QSignalSpy checks(&updates, &UpdatesModel::automaticallyChecksForUpdatesChanged);
    QSignalSpy downloads(&updates, &UpdatesModel::automaticallyDownloadsUpdatesChanged);
    QSignalSpy lastCheck(&updates, &UpdatesModel::lastUpdateCheckDateChanged);
    QSignalSpy canCheck(&updates, &UpdatesModel::canCheckForUpdatesChanged);
    QSignalSpy problem(&updates, &UpdatesModel::configurationProblemChanged);

    updates.setAutomaticallyChecksForUpdates(true);
    // Setting the same value again emits no second signal.
    updates.setAutomaticallyChecksForUpdates(true);
    updates.setAutomaticallyDownloadsUpdates(true);
    EXPECT_EQ(checks.count(), 1);
    EXPECT_EQ(downloads.count(), 1);
    EXPECT_TRUE(updates.automaticallyChecksForUpdates());

    updates.checkForUpdates();
    // The model notices the new date after its own checkForUpdates call, without a signal from the
    // updater.
    EXPECT_EQ(lastCheck.count(), 1);
    EXPECT_EQ(updates.lastUpdateCheckDate().toDateTime(), QDateTime::fromSecsSinceEpoch(1000, QTimeZone::utc()));

    updater->becomeCheckable();
    EXPECT_EQ(canCheck.count(), 1);
    // The problem signal comes from the single canCheckForUpdatesChanged, and the check date is
    // not re-emitted.
    EXPECT_EQ(problem.count(), 1);
    EXPECT_TRUE(updates.configurationProblem().isNull());
    EXPECT_EQ(lastCheck.count(), 1);
}
