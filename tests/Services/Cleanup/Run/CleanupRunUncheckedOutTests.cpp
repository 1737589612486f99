// A worktree git never checked out (`git worktree add --no-checkout`), over real git and a real
// remote: it is judged by what it holds, never by the files git did not write there. Each run
// removes it with its work on the remote, or puts it back exactly with nothing pushed.
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/WorktreeUserState.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace CleanupRunUncheckedOut {

// Adds the fixture's worktree again on its branch, without a checkout; `before` runs in the
// worktree while it is still checked out.
void addWithoutCheckout(CleanupRunFixture& f, const std::function<void(CleanupRunFixture&)>& before = {})
{
    if (before)
        before(f);
    f.git(f.repository, {"worktree", "remove", f.worktree});
    f.git(f.repository, {"worktree", "add", "--quiet", "--no-checkout", f.worktree, "feature"});
}

bool hasIndexFile(const CleanupRunFixture& f)
{
    return QFileInfo::exists(QString::fromUtf8(f.git(f.worktree, {"rev-parse", "--git-path", "index"})).trimmed());
}

struct UncheckedOut {
    const char* name;
    std::function<void(CleanupRunFixture&)> prepare;
    WorktreeSafety verdict;
    // `git diff --name-status` from the start to the preserved commit; absent: nothing is preserved.
    std::optional<QByteArray> preserved;
};

void PrintTo(const UncheckedOut& value, std::ostream* out)
{
    *out << value.name;
}

const UncheckedOut uncheckedOut[] = {
    {"NothingInIt", [](CleanupRunFixture& f) { addWithoutCheckout(f); }, WorktreeSafety::cleanMerged, std::nullopt},
    {"AFileTheUserPutThere",
     [](CleanupRunFixture& f) {
         addWithoutCheckout(f);
         f.write("notes/idea.txt", "an idea\n");
     },
     WorktreeSafety::untrackedChanges, "A\tnotes/idea.txt\n"},
    {"AFileNamedAsOneOfHeads",
     [](CleanupRunFixture& f) {
         addWithoutCheckout(f);
         f.write("src/app.txt", "mine\n");
     },
     WorktreeSafety::untrackedChanges, "M\tsrc/app.txt\n"},
    {"ACommitNoRemoteHolds",
     [](CleanupRunFixture& f) {
         addWithoutCheckout(f, [](CleanupRunFixture& f) {
             f.write("committed.txt", "committed, never pushed\n");
             f.git(f.worktree, {"add", "committed.txt"});
             f.git(f.worktree, {"commit", "--quiet", "--message", "unpushed work"});
         });
     },
     WorktreeSafety::unsupportedRemote, ""},
    // Checked out since, in part: git wrote the index, and the run goes as in any sparse checkout.
    {"ASparseCheckoutMadeFromIt",
     [](CleanupRunFixture& f) {
         addWithoutCheckout(f);
         f.git(f.worktree, {"sparse-checkout", "set", "--no-cone", "/src/"});
         f.git(f.worktree, {"read-tree", "-mu", "HEAD"});
         f.write("src/notes.txt", "a note\n");
     },
     WorktreeSafety::untrackedChanges, "A\tsrc/notes.txt\n"},
};

class RunOverUncheckedOut : public ::testing::TestWithParam<UncheckedOut> {};

TEST_P(RunOverUncheckedOut, PreservesOnlyWhatItHoldsAndRemovesIt)
{
    const UncheckedOut& work = GetParam();
    CleanupRunFixture f;
    work.prepare(f);
    const QString start = f.head(f.worktree);
    const CleanupPlan plan = f.plan();
    EXPECT_EQ(plan.worktree.safety, work.verdict);
    EXPECT_TRUE(plan.trackedPathsToCommit.isEmpty()) << plan.trackedPathsToCommit.join(", ").toStdString();
    ASSERT_EQ(plan.requiresPreservation(), work.preserved.has_value());

    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << receipt.errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_FALSE(f.git(f.repository, {"worktree", "list", "--porcelain"}).contains(f.worktree.toUtf8() + '\n'));
    if (!work.preserved) {
        EXPECT_FALSE(f.remoteBranch(branch).has_value());
        EXPECT_TRUE(f.github->pullRequestRequests().isEmpty());
        return;
    }
    // Every file of HEAD is still in the commit: only what the worktree held was added or changed.
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(f.remoteBranch(branch), receipt.preservedCommitSHA);
    EXPECT_EQ(f.git(f.repository, {"diff", "--name-status", start, *receipt.preservedCommitSHA}), *work.preserved);
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, RunOverUncheckedOut, ::testing::ValuesIn(uncheckedOut),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that stops leaves the worktree without an index, as git left it, and pushes nothing.
TEST(CleanupRunUncheckedOut, AStoppedRunLeavesItWithoutAnIndex)
{
    struct Stop {
        const char* name;
        const char* file;
        std::function<void(CleanupRunFixture&)> stop;
    };
    const Stop stops[] = {
        {"a rejected push", "notes/idea.txt",
         [](CleanupRunFixture& f) {
             f.sandbox.installHook(f.remote, "pre-receive", "#!/bin/sh\necho 'remote says no' >&2\nexit 1\n");
         }},
        // The question whether HEAD names a commit goes unanswered: no answer tells there is none.
        {"a question about HEAD that times out", "notes/idea.txt",
         [](CleanupRunFixture& f) {
             f.runner->setInterceptor([asked = false](const CommandInvocation& invocation) mutable
                                          -> std::optional<Result<CommandResult>> {
                 if (asked || !invocation.arguments.contains("HEAD^{commit}"))
                     return std::nullopt;
                 asked = true;
                 return std::unexpected(Failure(TallowmereError::commandTimedOut(invocation.displayName(), 20)));
             });
         }},
        // Locked just as git is asked to remove it: git refuses.
        {"a refused removal", nullptr,
         [](CleanupRunFixture& f) {
             f.runner->setInterceptor([&f](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
                 if (invocation.arguments.contains("worktree") && invocation.arguments.contains("remove"))
                     f.git(f.repository, {"worktree", "lock", f.worktree});
                 return std::nullopt;
             });
         }},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        CleanupRunFixture f;
        addWithoutCheckout(f);
        if (stop.file)
            f.write(stop.file, "an idea\n");
        const CleanupPlan plan = f.plan();
        const QByteArray before = worktreeUserState(f);
        stop.stop(f);

        const CleanupReceipt receipt = f.execute(plan);

        const std::string summary = receipt.errorSummary.text().value_or("").toStdString();
        EXPECT_NE(receipt.outcome, CleanupOutcome::succeeded) << summary;
        EXPECT_FALSE(hasIndexFile(f)) << summary;
        EXPECT_EQ(worktreeUserState(f), before);
        EXPECT_FALSE(f.remoteBranch(branch).has_value());
    }
}

} // namespace CleanupRunUncheckedOut
