// Preserve-and-clean runs over real git with settings and hooks developers commonly have: push
// settings that would publish more than the recovery branch, commit signing whose key cannot sign,
// a checkout hook that installs dependencies. The run's push sends its branch alone, a signing
// failure is named as one, and the run's own switch waits for no checkout hook.
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Support/CleanupRunFixture.h"
#include "Support/FileContents.h"
#include "Support/RecoveryBranch.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/SshSigningKey.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnprivilegedChild.h"
#include "Support/WorktreeUserState.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

namespace CleanupRunUserHabits {

QString summaryOf(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or(QString());
}

std::string remoteRefs(const CleanupRunFixture& f)
{
    return f.git(f.remote, {"for-each-ref", "--format=%(refname) %(objectname)"}).toStdString();
}

TEST(CleanupRunUserHabits, ThePushSendsTheRecoveryBranchAloneWhateverThePushSettings)
{
    CleanupRunFixture f;
    // A release candidate tagged on a commit the run pushes, and a branch never pushed.
    f.sandbox.commitFile(f.worktree, "release.txt", "candidate\n", "release candidate");
    f.git(f.worktree, {"tag", "--annotate", "--message", "release candidate", "v2.0.0-rc1"});
    f.git(f.worktree, {"branch", "experiment"});
    f.writeWork();
    for (const QStringList& setting : QList<QStringList>{{"push.followTags", "true"},
                                                         {"push.default", "matching"},
                                                         {"remote.origin.push", "+refs/heads/*:refs/heads/*"},
                                                         {"push.recurseSubmodules", "on-demand"}})
        f.git(f.repository, QStringList{"config"} + setting);
    const std::string before = remoteRefs(f);

    const CleanupReceipt receipt = f.execute(f.plan());

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt).toStdString();
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(remoteRefs(f), before + "refs/heads/" + branch.toStdString() + " " + receipt.preservedCommitSHA->toStdString() + "\n");
    EXPECT_TRUE(f.workIsInCommit(*receipt.preservedCommitSHA));
}

// The key's folder moved: git's settings still name it. Once it is back, as the summary advises,
// the run commits, signed.
TEST(CleanupRunUserHabits, ACommitGitCannotSignIsNamedAsSigningAndTheWorktreeIsPutBack)
{
    if (!SshSigningKey::available())
        GTEST_SKIP() << "the machine has no ssh-keygen";
    ScopedEnvironmentVariable noAgent("SSH_AUTH_SOCK", std::nullopt);
    CleanupRunFixture f;
    const QString keys = f.sandbox.folder().makeFolder("keys");
    const QString key = keys + "/id_ed25519";
    ASSERT_TRUE(SshSigningKey::make(key));
    f.git(f.repository, {"config", "commit.gpgsign", "true"});
    f.git(f.repository, {"config", "gpg.format", "ssh"});
    f.git(f.repository, {"config", "user.signingkey", key});
    ASSERT_TRUE(QDir().rename(keys, keys + "-moved"));
    f.writeWork();
    const QByteArray before = worktreeUserState(f);
    CleanupPlan plan = f.plan();
    plan.createPullRequest = false;

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    const QString said = "Commit signing failed. Git's settings here sign every commit (commit.gpgsign is true) with the "
                         "SSH key that user.signingkey names: "
                         + key + ". Git said: error: Couldn't load public key " + key
                         + ": No such file or directory? fatal: failed to write commit object. Check that this key file "
                           "is there and readable (for a public key, that ssh-agent holds its private key), then clean "
                           "again. "
                         + PreserveAndCleanRun::leftAsItWasText;
    EXPECT_EQ(summaryOf(receipt).toStdString(), said.toStdString());
    EXPECT_EQ(worktreeUserState(f), before);
    EXPECT_FALSE(f.remoteBranch(branch).has_value());

    ASSERT_TRUE(QDir().rename(keys + "-moved", keys));
    const CleanupReceipt again = f.execute(f.plan());
    ASSERT_EQ(again.outcome, CleanupOutcome::succeeded) << summaryOf(again).toStdString();
    ASSERT_TRUE(again.preservedCommitSHA.has_value());
    EXPECT_TRUE(f.git(f.repository, {"cat-file", "commit", *again.preservedCommitSHA}).contains("-----BEGIN SSH SIGNATURE-----"));
}

// Every folder of the repository's object store given `mode`.
void setObjectFolderModes(const CleanupRunFixture& f, mode_t mode)
{
    const QString objects = f.repository + "/.git/objects";
    QStringList folders{objects};
    QDirIterator beneath(objects, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (beneath.hasNext())
        folders << beneath.next();
    // Deepest first, so that each is still reachable when it is changed.
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder)
        ::chmod(QFile::encodeName(*folder).constData(), mode);
}

// Run as nobody over a fixture of its own: commits are signed with an SSH key that can sign, and
// the object folders of the repository are not writable for this user, as a `git` run with sudo
// leaves them. The user staged the work and git wrote its trees already (as a stash does), so git
// fails only as it writes the commit object. Prints the outcome, the summary, whether the worktree
// compares equal to how the user had it, and whether anything reached the remote.
int reportUnwritableObjectFolders(const QStringList& arguments)
{
    UnprivilegedChild::useHome(arguments.at(0));
    ::unsetenv("SSH_AUTH_SOCK");
    int argc = 1;
    char name[] = "child";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    int status = 0;
    {
        CleanupRunFixture f;
        const QString key = f.sandbox.folder().makeFolder("keys") + "/id_ed25519";
        if (!SshSigningKey::make(key))
            return 2;
        f.git(f.repository, {"config", "commit.gpgsign", "true"});
        f.git(f.repository, {"config", "gpg.format", "ssh"});
        f.git(f.repository, {"config", "user.signingkey", key});
        f.writeWork();
        f.git(f.worktree, {"add", "--all"});
        f.git(f.worktree, {"write-tree"});
        const QByteArray before = worktreeUserState(f);
        CleanupPlan plan = f.plan();
        plan.createPullRequest = false;
        setObjectFolderModes(f, 0555);

        const CleanupReceipt receipt = f.execute(plan);

        setObjectFolderModes(f, 0755);
        std::printf("%s\n%s\n", qUtf8Printable(toRaw(receipt.outcome)), qUtf8Printable(summaryOf(receipt)));
        std::printf("equal %d\n", worktreeUserState(f) == before);
        std::printf("pushed %d\n", f.remoteBranch(branch).has_value());
        status = ::testing::Test::HasFailure() ? 1 : 0;
    }
    return status;
}

const bool unwritableObjectFoldersRegistered =
    UnprivilegedChild::add(QStringLiteral("cleanup-unwritable-object-folders"), reportUnwritableObjectFolders);

// With signing on, git ends with "failed to write commit object" whatever stopped it: the summary
// names the folder git could not write, never the signing, and the worktree is put back.
TEST(CleanupRunUserHabits, ACommitGitCannotWriteIsNamedForTheObjectFolderNotForSigning)
{
    if (!SshSigningKey::available())
        GTEST_SKIP() << "the machine has no ssh-keygen";
    TemporaryFolder home;
    UnprivilegedChild::openAsHome(home.path());

    const auto outcome = UnprivilegedChild::run("cleanup-unwritable-object-folders", {home.path()});

    ASSERT_EQ(outcome.exitCode, 0) << outcome.output.toStdString() << outcome.errorOutput.toStdString();
    const QStringList lines = outcome.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << outcome.output.toStdString();
    EXPECT_EQ(lines[0], "failed");
    const QString& summary = lines[1];
    EXPECT_TRUE(summary.startsWith("git commit failed with exit code 128. Git could not write to the repository's object "
                                   "folder: this user lacks write permission on it or on a folder in it"))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains("Git said: error: insufficient permission for adding an object to repository database "))
        << summary.toStdString();
    EXPECT_FALSE(summary.contains("sign", Qt::CaseInsensitive)) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(PreserveAndCleanRun::leftAsItWasText)) << summary.toStdString();
    EXPECT_EQ(lines.mid(2), (QStringList{"equal 1", "pushed 0"}));
}

// As husky's `npm install` on checkout: longer than the switch may take. The repository's other
// hooks run as before.
TEST(CleanupRunUserHabits, ASlowCheckoutHookDoesNotRunForTheRunsOwnSwitch)
{
    CleanupRunFixture f;
    f.writeWork();
    const QByteArray log = f.sandbox.filePath("hooks.log").toUtf8();
    const QString hooks = f.repository + "/.git";
    for (const QByteArray hook : {"pre-commit", "commit-msg", "post-commit", "pre-push"})
        f.sandbox.installHook(hooks, hook, "#!/bin/sh\necho " + hook + " >> '" + log + "'\n");
    f.sandbox.installHook(hooks, "post-checkout", "#!/bin/sh\necho post-checkout >> '" + log + "'\nsleep 120\n");

    const CleanupReceipt receipt = f.execute(f.plan());

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt).toStdString();
    EXPECT_EQ(contents(QString::fromUtf8(log)).toStdString(), "pre-commit\ncommit-msg\npost-commit\npre-push\n");
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(f.remoteBranch(branch), receipt.preservedCommitSHA);
}

} // namespace CleanupRunUserHabits
