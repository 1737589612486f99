#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Support/CleanupRunFixture.h"
#include "Support/StandInSsh.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

// A remote that pushes elsewhere than it fetches from (a `pushurl`, or a `pushInsteadOf` that
// sends an https project's pushes over ssh): the review asks where the push goes, so a push host
// that cannot be used is found, and named, before anything changes.
namespace CleanupRunPushAddress {

std::string summaryOf(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

// Everything git would show of a change: the worktree's files and index, and every ref.
QByteArray gitStateOf(const CleanupRunFixture& f)
{
    return f.git(f.worktree, {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all", "--ignored=matching"})
           + f.git(f.worktree, {"ls-files", "--stage", "-z"})
           + f.git(f.repository, {"for-each-ref", "--format=%(refname) %(objectname)"})
           + f.git(f.remote, {"for-each-ref", "--format=%(refname) %(objectname)"});
}

struct PushHost {
    const char* name;
    std::function<StandInSsh()> ssh;
    // Points the fixture's pushes at ssh://host/remote.git, its fetches staying where they were.
    std::function<void(CleanupRunFixture&)> pushElsewhere;
    // What the review and the run say of it.
    QString said;
};

void PrintTo(const PushHost& value, std::ostream* out)
{
    *out << value.name;
}

const PushHost pushHosts[] = {
    {"APushUrlWhoseHostRefusesTheKey", [] { return StandInSsh::saying("git@host: Permission denied (publickey)."); },
     [](CleanupRunFixture& f) { f.git(f.repository, {"config", "remote.origin.pushurl", "ssh://host/remote.git"}); },
     "The remote origin at its push address ssh://host/remote.git refused the SSH key. Check that your SSH key is loaded "
     "in your SSH agent and added to your account on the server, then try again. Git said: git@host: Permission denied "
     "(publickey)."},
    {"PushesRewrittenToSshWhoseHostDoesNotAnswer", [] { return StandInSsh::silentHost(); },
     [](CleanupRunFixture& f) {
         f.git(f.repository, {"remote", "set-url", "origin", "file://" + f.remote});
         f.git(f.repository, {"config", "url.ssh://host/.pushInsteadOf", "file://" + f.sandbox.path() + "/"});
     },
     "The remote origin at its push address ssh://host/remote.git did not answer in time. Connect to the remote's "
     "network (a VPN, say) and try again. Git said: ssh: connect to host host port 22: Connection timed out."},
};

class PushAddressOfItsOwn : public ::testing::TestWithParam<PushHost> {};

TEST_P(PushAddressOfItsOwn, IsAskedByTheReviewAndTheRunBeforeAnythingChanges)
{
    const PushHost& host = GetParam();
    CleanupRunFixture f;
    const StandInSsh ssh = host.ssh();
    f.git(f.repository, {"config", "core.sshCommand", ssh.path()});
    host.pushElsewhere(f);
    f.writeWork();
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());
    const QByteArray before = gitStateOf(f);
    std::mutex mutex;
    QStringList heard;
    const CleanupPreflight::Asking asking{.waitingFor = [&](const QString& words) {
        std::lock_guard lock(mutex);
        heard.append(words);
    }};

    const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, true, asking);
    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(review, CleanupPreflightReport::failed(host.said));
    EXPECT_EQ(heard, QStringList{"Asking the remote origin at its push address ssh://host/remote.git for its branches, "
                                 "before the work is pushed there\u2026"});
    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(summaryOf(receipt), host.said.toStdString());
    EXPECT_EQ(f.stages(), QList<CleanupStage>{CleanupStage::preflight});
    EXPECT_EQ(gitStateOf(f), before);
    EXPECT_TRUE(f.workIsInWorktree());
    // The host that did not answer the review is not waited on again by the run.
    EXPECT_EQ(ssh.calls().size(), host.said.contains("did not answer") ? 1 : 2);
}

// Where git cannot tell where a push goes (its query of the push addresses ran out of time), the
// review asks no address in its place, and the run neither commits nor pushes.
TEST(CleanupRunPushAddressUnknown, NothingIsAskedInItsPlaceAndNothingChanges)
{
    CleanupRunFixture f;
    const StandInSsh ssh = StandInSsh::saying("git@host: Permission denied (publickey).");
    f.git(f.repository, {"config", "core.sshCommand", ssh.path()});
    f.git(f.repository, {"config", "remote.origin.pushurl", "ssh://host/remote.git"});
    f.writeWork();
    const CleanupPlan plan = f.plan();
    const QByteArray before = gitStateOf(f);
    f.runner->setInterceptor([](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
        if (!invocation.arguments.contains("get-url") || !invocation.arguments.contains("--push"))
            return std::nullopt;
        return Result<CommandResult>(std::unexpected(Failure(TallowmereError::commandTimedOut("git remote get-url", 20))));
    });

    const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, true);
    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_FALSE(review.passed);
    EXPECT_TRUE(review.failures.join(" ").startsWith("Git could not tell where a push to the remote origin goes, so it "
                                                     "was not asked and nothing was changed."))
        << review.failures.join(" | ").toStdString();
    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(f.stages(), QList<CleanupStage>{CleanupStage::preflight});
    for (const QStringList& arguments : f.runner->argumentLists())
        EXPECT_FALSE(arguments.contains("ls-remote") || arguments.contains("push")) << arguments.join(' ').toStdString();
    EXPECT_TRUE(ssh.calls().isEmpty());
    EXPECT_EQ(gitStateOf(f), before);
    EXPECT_TRUE(f.workIsInWorktree());
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, PushAddressOfItsOwn, ::testing::ValuesIn(pushHosts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace CleanupRunPushAddress
