// A worktree made by `git worktree add` whose files lie under a filter driver the repository's own
// configuration defines, over real git and a real remote: the review and its plan read those files
// as the run's git add reads them, and a cleanup preserves only what changed.
#include "Support/CleanupRunFixture.h"
#include "Support/OwnFilter.h"
#include "Support/RecoveryBranch.h"
#include "Support/RowName.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace CleanupRunOwnFilter {

using enum CleanupStage;

const QString app = OwnFilter::edited;

// The repository's own driver and the files under it committed on main and published, then a
// worktree on a new branch made from main by `git worktree add`, its files racily clean: the
// fixture's worktree from now on.
void freshWorktreeUnderOwnFilter(CleanupRunFixture& f)
{
    OwnFilter::define(f.sandbox, f.repository);
    OwnFilter::commitSecrets(f.sandbox, f.repository);
    f.git(f.repository, {"push", "--quiet", "origin", "main"});
    f.worktree = f.sandbox.filePath("worktrees/fresh");
    f.git(f.repository, {"worktree", "add", "--quiet", "-b", "fresh", f.worktree});
    OwnFilter::makeRacilyClean(f.sandbox, f.worktree);
}

bool pushed(const CleanupRunFixture& f)
{
    return std::ranges::any_of(f.runner->argumentLists(), [](const QStringList& arguments) { return arguments.contains("push"); });
}

// The plan is made of the worktree as the inspection reads it, without the driver: the files git
// wrote moments ago are not compared, not changed, and nothing is preserved.
TEST(CleanupRunOwnFilter, AWorktreeUntouchedSinceGitWorktreeAddIsRemovedWithNothingPreserved)
{
    CleanupRunFixture f;
    freshWorktreeUnderOwnFilter(f);
    const CleanupPlan plan = f.plan();
    EXPECT_TRUE(plan.trackedPathsToCommit.isEmpty()) << plan.trackedPathsToCommit.join(", ").toStdString();
    EXPECT_FALSE(plan.requiresPreservation());
    f.runner->clear();

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_FALSE(pushed(f));
    EXPECT_FALSE(f.stages().contains(creatingRecoveryBranch));
    EXPECT_FALSE(f.remoteBranch(branch).has_value());
    EXPECT_EQ(f.git(f.repository, {"branch", "--list", "tallowmere/*"}), "");
}

struct Review {
    const char* words;
    // Done in the fresh worktree before the review, and between the review and the run.
    std::function<void(CleanupRunFixture&)> beforeReview;
    std::function<void(CleanupRunFixture&)> beforeRun;
    // What the review finds changed, read through the driver: the plan commits it.
    QStringList changed;
    // The preserved commit's content of the edited file, as the repository stores it.
    QByteArray stored;
};

void PrintTo(const Review& review, std::ostream* out)
{
    *out << review.words;
}

const auto nothing = [](CleanupRunFixture&) {};

const Review reviews[] = {
    {"untouched since git worktree add", nothing, nothing, {}, {}},
    {"one file touched, its content the same", [](CleanupRunFixture& f) { OwnFilter::touch(f.worktree, -30); }, nothing,
     {}, {}},
    {"one file touched again after the review", [](CleanupRunFixture& f) { OwnFilter::touch(f.worktree, -30); },
     [](CleanupRunFixture& f) { OwnFilter::touch(f.worktree, -60); }, {}, {}},
    {"one file edited", [](CleanupRunFixture& f) { OwnFilter::edit(f.worktree); }, nothing, {app}, OwnFilter::editedStored},
};

class ReviewUnderOwnFilter : public ::testing::TestWithParam<Review> {};

TEST_P(ReviewUnderOwnFilter, ThePlanPreservesWhatTheDriverReadsAsChangedAndNothingElse)
{
    const Review& review = GetParam();
    CleanupRunFixture f;
    freshWorktreeUnderOwnFilter(f);
    review.beforeReview(f);
    Worktree worktree = f.reviewed();

    const CleanupPreflightReport report = f.coordinator->reviewPreflight(worktree, CleanupRunFixture::defaultsForTests());

    ASSERT_TRUE(report.passed) << report.failures.join(' ').toStdString();
    ASSERT_TRUE(report.statusThroughFilters.has_value());
    EXPECT_EQ(report.statusThroughFilters->changedPaths, review.changed);
    EXPECT_EQ(report.statusThroughFilters->modifiedCount, review.changed.size());
    EXPECT_TRUE(report.statusThroughFilters->uncomparedPaths.isEmpty());
    EXPECT_TRUE(report.statusThroughFilters->changedUnderOwnFilterPaths.isEmpty());
    worktree.status = *report.statusThroughFilters;
    const CleanupPlan plan = CleanupPlan::makeDefault(worktree, CleanupRunFixture::defaultsForTests());
    EXPECT_EQ(plan.requiresPreservation(), !review.changed.isEmpty());
    review.beforeRun(f);
    f.runner->clear();

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(pushed(f), !review.changed.isEmpty());
    if (review.changed.isEmpty()) {
        EXPECT_FALSE(f.remoteBranch(branch).has_value());
        return;
    }
    ASSERT_EQ(f.remoteBranch(branch), receipt.preservedCommitSHA);
    EXPECT_EQ(f.git(f.repository, {"show", branch + ":" + app}), review.stored);
    EXPECT_EQ(f.git(f.repository, {"diff", "--name-only", "main", branch}), app.toUtf8() + "\n");
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, ReviewUnderOwnFilter, ::testing::ValuesIn(reviews),
                         [](const auto& info) { return rowName(info.param.words); });

// A required driver that fails (a locked encryption tool): the review stops with git's words and
// nothing changed.
TEST(CleanupRunOwnFilter, ADriverThatFailsStopsTheReviewWithGitsWords)
{
    CleanupRunFixture f;
    freshWorktreeUnderOwnFilter(f);
    f.git(f.repository, {"config", "filter.crypt.clean", "sh -c 'echo the vault is locked >&2; exit 1'"});

    const CleanupPreflightReport report = f.coordinator->reviewPreflight(f.reviewed(), CleanupRunFixture::defaultsForTests());

    ASSERT_FALSE(report.passed);
    const QString said = report.failures.value(0);
    EXPECT_TRUE(said.startsWith("Git could not read the files under the repository's own filter as the cleanup's git add "
                                "reads them, so nothing was changed. "))
        << said.toStdString();
    EXPECT_TRUE(said.contains("the vault is locked")) << said.toStdString();
    const QMap<QString, QByteArray> secrets = OwnFilter::secrets();
    for (auto it = secrets.cbegin(); it != secrets.cend(); ++it) {
        QFile file(f.worktree + "/" + it.key());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(file.readAll(), it.value()) << it.key().toStdString();
    }
    EXPECT_EQ(f.git(f.repository, {"branch", "--list", "tallowmere/*"}), "");
}

} // namespace CleanupRunOwnFilter
