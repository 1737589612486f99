// What a run that stops says of the worktree and of git, over real git: "left as it was" only when
// the files compare equal, and a commit git refused for want of an author named as such, with the
// commands that mend it, which are run here.
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Cleanup/Run/CommitIdentity.h"
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TemporaryFolder.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace CleanupRunStatements {

// Gives the receipt's error summary as plain text, or an empty string when the run recorded none,
// so each check compares two strings rather than two optionals.
QString summaryOfRun(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or(QString());
}

// A pre-commit hook rewrites the tracked src/app.txt, creates generated.txt, prints "lint failed"
// and exits 1. The summary names the hook failure and lists both changed files instead of claiming
// the worktree was left as it was. The outcome is failed because no commit was ever made.
TEST(CleanupRunStatement, AHookThatRewritesFilesAndFailsIsNamedNotCalledLeftAsItWas)
{
    CleanupRunFixture f;
    f.writeWork();
    // Git runs pre-commit before it records the commit, so the run stops at committing after the
    // hook has already changed files.
    f.sandbox.installHook(f.repository + "/.git", "pre-commit",
                          "#!/bin/sh\nprintf 'formatted\\n' > src/app.txt\nprintf 'new\\n' > generated.txt\n"
                          "echo 'lint failed' >&2\nexit 1\n");
    CleanupPlan plan = f.plan();
    // With no pull request in the plan, the run ends on the hook failure alone.
    plan.createPullRequest = false;

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    // In this case the changed files are listed as generated.txt, then src/app.txt.
    EXPECT_EQ(summaryOfRun(receipt),
              TallowmereError::commitHookFailed("lint failed").errorDescription()
                  + ". The worktree is back on its branch feature with its index as it was. These files changed while the "
                    "cleanup ran, by a hook of the repository or another program: generated.txt, src/app.txt.");
    EXPECT_EQ(f.currentBranch(), "feature");
}

// Git names a wholly ignored folder alone; what a hook does beneath it is seen all the same.
TEST(CleanupRunStatement, FilesInsideAWhollyIgnoredFolderAreComparedToo)
{
    // One case: the post-commit hook body to install and the text the summary must end with.
    struct Case {
        const char* name;
        const char* hook;
        QString summaryEnd;
    };
    // The first hook overwrites the ignored file, so the summary must name it. The second hook is
    // an empty script that touches nothing, so the summary must end with leftAsItWasText.
    const QList<Case> cases{
        {"rewritten by a hook", "printf 'rewritten by the hook\\n' > local/settings.json\n",
         "These files changed while the cleanup ran, by a hook of the repository or another program: local/settings.json."},
        {"a hook that touches nothing there", "", PreserveAndCleanRun::leftAsItWasText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        f.writeWork();
        // Excluding "local/" ignores the whole folder, so git reports only the folder and never
        // local/settings.json. The run must still look at the file inside it.
        f.sandbox.writeFile(f.repository, ".git/info/exclude", "local/\n");
        f.write("local/settings.json", "{\"theme\": \"dark\"}\n");
        // post-commit runs after the commit has succeeded, so the hook's change lands mid-run,
        // once the work is already preserved.
        f.sandbox.installHook(f.repository + "/.git", "post-commit", QByteArray("#!/bin/sh\n") + c.hook);
        // The remote refuses the push, so the run stops after the commit with a preserved SHA.
        // This is why the outcome below is partiallyCompleted and not failed.
        f.sandbox.installHook(f.remote, "pre-receive", "#!/bin/sh\necho 'remote says no' >&2\nexit 1\n");
        CleanupPlan plan = f.plan();
        plan.createPullRequest = false;

        const CleanupReceipt receipt = f.execute(plan);

        EXPECT_EQ(receipt.outcome, CleanupOutcome::partiallyCompleted);
        EXPECT_TRUE(summaryOfRun(receipt).endsWith(c.summaryEnd)) << summaryOfRun(receipt).toStdString();
        EXPECT_EQ(f.currentBranch(), "feature");
    }
}

TEST(CleanupRunStatement, ACommitWithoutAnAuthorSaysSoAndTheCommandsItAdvisesMendIt)
{
    // HOME and XDG_CONFIG_HOME point at an empty temporary folder, so git finds no global config
    // of the user's. The same folder receives what the advised commands write later.
    TemporaryFolder home;
    ScopedEnvironmentVariable homeVariable("HOME", home.path().toUtf8());
    ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    // Each identity variable and config-path override is given no value, so none can supply a name
    // or email. The vector keeps every ScopedEnvironmentVariable alive for the whole test.
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> unset;
    for (const char* name : {"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "EMAIL",
                             "GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM"})
        unset.push_back(std::make_unique<ScopedEnvironmentVariable>(name, std::nullopt));
    ScopedEnvironmentVariable noSystem("GIT_CONFIG_NOSYSTEM", "1");
    CleanupRunFixture f;
    // The fixture's repository-level identity is removed. user.useConfigOnly stops git from
    // guessing an identity from the host, so the commit fails with exit code 128 instead of being
    // made.
    f.git(f.repository, {"config", "--unset", "user.name"});
    f.git(f.repository, {"config", "--unset", "user.email"});
    f.git(f.repository, {"config", "user.useConfigOnly", "true"});
    f.writeWork();
    CleanupPlan plan = f.plan();
    plan.createPullRequest = false;

    const CleanupReceipt receipt = f.execute(plan);

    const QString summary = summaryOfRun(receipt);
    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    // A refused identity must not be blamed on a hook.
    EXPECT_FALSE(summary.contains("hook")) << summary.toStdString();
    EXPECT_EQ(summary,
              "git commit failed with exit code 128. Git has no name and email configured to record as the author of the "
              "preservation commit, so no commit was made. Set them with: git config --global user.name \"Your Name\" and "
              "git config --global user.email \"you@example.com\", using your own name and email, then clean again. "
              "Git said: fatal: no email was given and auto-detection is disabled. The worktree was left as it was.");

    // Each advised command runs exactly as written through /bin/sh, as a user pasting it would. It
    // writes the global config under the temporary HOME.
    for (const QString& command : {CommitIdentity::setNameCommand, CommitIdentity::setEmailCommand}) {
        QProcess shell;
        shell.start("/bin/sh", {"-c", command});
        // Each command is given 30 seconds; a hang fails the test instead of blocking it.
        ASSERT_TRUE(shell.waitForFinished(30'000));
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    }
    // The first run left the worktree unchanged, so a fresh plan finds the same work, and this
    // time the commit and the rest of the run succeed.
    const CleanupReceipt again = f.execute(f.plan());
    EXPECT_EQ(again.outcome, CleanupOutcome::succeeded) << summaryOfRun(again).toStdString();
    EXPECT_TRUE(f.workIsInCommit(branch));
}

} // namespace CleanupRunStatements
