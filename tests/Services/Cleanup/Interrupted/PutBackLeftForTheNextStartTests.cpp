// Runs that stop with their put-back unfinished (HEAD's lock held by another program) leave it to
// the next start, over real git: that start finishes it from what the run's record says, gives
// the worktree back as the user had it, and never writes over what the user staged since.
#include "Services/Cleanup/PutBack/PutBackNote.h"
#include "Support/CleanupRunFixture.h"
#include "Support/WorktreeUserState.h"

#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace PutBackLeftForTheNextStart {

QString gitPath(const CleanupRunFixture& f, const QString& name)
{
    return QString::fromUtf8(f.git(f.worktree, {"rev-parse", "--path-format=absolute", "--git-path", name})).trimmed();
}

// As a program that holds HEAD's lock would: from the git command for which `at` holds on.
void holdHeadLockFrom(CleanupRunFixture& f, std::function<bool(const QStringList&)> at,
                      std::function<void(CleanupRunFixture&)> also = {})
{
    const QString lock = gitPath(f, "HEAD.lock");
    auto held = std::make_shared<bool>(false);
    f.runner->setInterceptor([&f, lock, held, at, also](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
        if (!*held && at(invocation.arguments)) {
            *held = true;
            QFile(lock).open(QIODevice::WriteOnly);
            if (also)
                also(f);
        }
        return std::nullopt;
    });
}

struct StoppedPutBack {
    const char* name;
    // Makes the run stop, with HEAD's lock held from the chosen command on.
    std::function<void(CleanupRunFixture&)> stop;
    // The user stages a file on the recovery branch before the next start.
    bool stagedByHand;
};

void PrintTo(const StoppedPutBack& value, std::ostream* out)
{
    *out << value.name;
}

void refusePushes(CleanupRunFixture& f)
{
    f.sandbox.installHook(f.remote, "pre-receive", "#!/bin/sh\necho 'remote says no' >&2\nexit 1\n");
    holdHeadLockFrom(f, [](const QStringList& arguments) { return arguments.value(0) == "push"; });
}

// Git refuses to remove a worktree that was locked meanwhile, and deletes nothing.
void refuseTheRemoval(CleanupRunFixture& f)
{
    holdHeadLockFrom(
        f, [](const QStringList& arguments) { return arguments.contains("worktree") && arguments.contains("remove"); },
        [](CleanupRunFixture& fixture) { fixture.git(fixture.repository, {"worktree", "lock", fixture.worktree}); });
}

const StoppedPutBack stoppedPutBacks[] = {
    {"ThePushIsRefusedThenTheUserStagesAFile", refusePushes, true},
    {"GitRefusesTheRemoval", refuseTheRemoval, false},
    {"GitRefusesTheRemovalThenTheUserStagesAFile", refuseTheRemoval, true},
};

class PutBackLeftForTheNextStart : public ::testing::TestWithParam<StoppedPutBack> {};

TEST_P(PutBackLeftForTheNextStart, IsFinishedFromTheRecordAndNeverOverWhatTheUserStagedSince)
{
    const StoppedPutBack& stopped = GetParam();
    CleanupRunFixture f;
    addHandStagedWork(f);
    const QByteArray before = worktreeUserState(f);
    const QString start = f.head(f.worktree);
    stopped.stop(f);

    const CleanupReceipt receipt = f.execute(f.plan());
    f.runner->setInterceptor({});
    ASSERT_TRUE(QFile::remove(gitPath(f, "HEAD.lock")));
    EXPECT_TRUE(receipt.errorSummary.text().value_or("").contains(PutBackNote::finishedAtNextStartText))
        << receipt.errorSummary.text().value_or("").toStdString();
    const QString recoveryBranch = receipt.recoveryBranch.value_or("");
    ASSERT_EQ(f.currentBranch(), recoveryBranch);
    ASSERT_EQ(f.runRecords->records().size(), 1u);
    const std::optional<QString> keptRef = f.runRecords->records().front().keptIndexRef;
    ASSERT_TRUE(keptRef.has_value());

    if (stopped.stagedByHand) {
        f.write("later.txt", "staged after the stop\n");
        f.git(f.worktree, {"add", "--", "later.txt"});
    }
    const QByteArray handled = worktreeUserState(f);

    // The next start, as a program of its own: the record is taken for an earlier one's.
    CleanupRunRecord record = f.runRecords->records().front();
    record.instanceID = QUuid::createUuid();
    ASSERT_TRUE(f.runRecords->save(record));
    const std::vector<CleanupReceipt> recovered = f.coordinator->recoverInterruptedRuns();
    ASSERT_EQ(recovered.size(), 1u);
    const QString summary = recovered.front().errorSummary.text().value_or("");
    EXPECT_TRUE(f.runRecords->records().empty());
    if (stopped.stagedByHand) {
        // What the user staged stands, and so does the branch the user staged it on.
        EXPECT_EQ(worktreeUserState(f), handled);
        EXPECT_EQ(f.currentBranch(), recoveryBranch);
        EXPECT_TRUE(summary.endsWith("The worktree was left on the recovery branch " + recoveryBranch
                                     + " as it is: its index was changed after the cleanup last wrote it, so what was "
                                       "staged before the cleanup was not written over it. The versions staged before "
                                       "the cleanup are kept in the repository under "
                                     + *keptRef + " (for example git show " + *keptRef + ":<file>)."))
            << summary.toStdString();
        // The version staged by hand is where the summary says.
        EXPECT_EQ(f.git(f.worktree, {"show", *keptRef + ":src/app.txt"}), QByteArray("staged by hand\n"));
        EXPECT_EQ(recovered.front().recoveryBranch, recoveryBranch);
        return;
    }
    EXPECT_EQ(worktreeUserState(f), before);
    EXPECT_EQ(f.head(f.worktree), start);
    EXPECT_TRUE(summary.endsWith(PutBackNote::leftAsItWasText)) << summary.toStdString();
    EXPECT_EQ(f.git(f.repository, {"for-each-ref", "refs/tallowmere/kept-index/"}), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(CleanupRunRecovery, PutBackLeftForTheNextStart, ::testing::ValuesIn(stoppedPutBacks),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace PutBackLeftForTheNextStart
