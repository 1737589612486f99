// Untracked files (not ignored) whose names look sensitive, over real git and a real remote: they
// never reach a commit or the remote, the Recovery Vault keeps their bytes, and the worktree is
// still removed; so do keys wherever they lie in an ignored folder. Untracked files a plan leaves
// out keep the worktree, and the run says why.
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace CleanupRunSensitiveUntracked {

const QByteArray key = "-----BEGIN OPENSSH PRIVATE KEY-----\nnot for any remote\n";
const QByteArray production = "DATABASE_PASSWORD=hunter2\n";

std::string summaryText(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

// Whether any object the bare remote's refs reach holds `contents`.
bool remoteHolds(const CleanupRunFixture& f, const QByteArray& contents)
{
    const QString probe = f.sandbox.writeFile(f.sandbox.path(), "probe.bin", contents);
    const QByteArray id = f.git(f.remote, {"hash-object", probe}).trimmed();
    return f.git(f.remote, {"rev-list", "--all", "--objects"}).contains(id);
}

const QString untrackedReason = "Untracked file that looks sensitive; never committed or pushed to a remote.";

QMap<QString, QByteArray> vaultContents(const CleanupRunFixture& f, bool untrackedOnly = true)
{
    QMap<QString, QByteArray> files;
    for (const RecoveryVaultEntry& entry : f.vault->entries()) {
        QFile copy(entry.storedPath);
        EXPECT_TRUE(copy.open(QIODevice::ReadOnly)) << entry.storedPath.toStdString();
        files.insert(entry.relativePath, copy.readAll());
        if (untrackedOnly) {
            EXPECT_EQ(entry.reason, untrackedReason) << entry.relativePath.toStdString();
        }
    }
    return files;
}

TEST(CleanupRunSensitiveUntracked, StayOffTheRemoteAndTheVaultKeepsTheirBytes)
{
    CleanupRunFixture f;
    f.work.remove(".env");
    f.writeWork();
    f.write("id_rsa", key);
    f.write("deploy/.env.production", production);

    const CleanupPlan plan = f.plan();
    EXPECT_FALSE(plan.untrackedPathsToCommit.contains("id_rsa"));
    EXPECT_FALSE(plan.untrackedPathsToCommit.contains("deploy/.env.production"));
    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryText(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    // Everything else reached the remote; the two files did not, in any commit.
    ASSERT_TRUE(f.remoteBranch(branch).has_value());
    EXPECT_TRUE(f.workIsInCommit(*f.remoteBranch(branch)));
    EXPECT_FALSE(remoteHolds(f, key));
    EXPECT_FALSE(remoteHolds(f, production));
    EXPECT_EQ(vaultContents(f), (QMap<QString, QByteArray>{{"id_rsa", key}, {"deploy/.env.production", production}}));
    EXPECT_EQ(receipt.recoveryVaultPaths.size(), 2);
}

// Where each file goes: keys, credentials and env files by name, and anything beneath a folder
// that holds secrets, to the Recovery Vault only; ordinary source to the remote. Keys in folders
// named like build output inside an ignored folder are found too.
TEST(CleanupRunSensitiveUntracked, EachFileGoesWhereItsKindBelongs)
{
    struct Case {
        const char* name;
        // The repository's own excludes.
        const char* excludes;
        QMap<QString, QByteArray> toVault;
        QMap<QString, QByteArray> toRemote;
        WorktreeSafety verdict;
    };
    const QList<Case> cases{
        {"keys under build-named folders of an ignored folder", "ops/\n",
         {{"ops/build/service-account.json", "{\"private_key\": \"ops\"}\n"}, {"ops/out/.env.production", production}},
         {},
         WorktreeSafety::sensitiveIgnoredFiles},
        {"untracked files under folders that hold secrets, and source that only names them", "",
         {{"secrets/db.txt", "db password\n"}, {".ssh/deploy", key}, {"config/client_secret.json", "{\"secret\": 1}\n"}},
         {{"src/SecretsManager.java", "class SecretsManager {}\n"}, {"src/credentials.ts", "export {}\n"}},
         WorktreeSafety::untrackedChanges},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        f.sandbox.writeFile(f.repository, ".git/info/exclude", c.excludes);
        for (auto it = c.toVault.cbegin(); it != c.toVault.cend(); ++it)
            f.write(it.key(), it.value());
        for (auto it = c.toRemote.cbegin(); it != c.toRemote.cend(); ++it)
            f.write(it.key(), it.value());

        const CleanupPlan plan = f.plan();
        EXPECT_EQ(plan.worktree.safety, c.verdict);
        const CleanupReceipt receipt = f.execute(plan);

        ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryText(receipt);
        EXPECT_FALSE(QFileInfo::exists(f.worktree));
        EXPECT_EQ(vaultContents(f, false), c.toVault);
        for (const QByteArray& contents : c.toVault)
            EXPECT_FALSE(remoteHolds(f, contents)) << contents.toStdString();
        for (auto it = c.toRemote.cbegin(); it != c.toRemote.cend(); ++it)
            EXPECT_EQ(f.git(f.remote, {"show", branch + ":" + it.key()}), it.value()) << it.key().toStdString();
    }
}

// Nothing else to preserve: nothing is committed or pushed, and files the user ignores through
// their own excludes file still count as ignored for the removal.
TEST(CleanupRunSensitiveUntracked, AWorktreeHoldingOnlySuchAFileIsRemovedWithItsCopyInTheVault)
{
    TemporaryFolder configuration;
    ScopedEnvironmentVariable configHome("XDG_CONFIG_HOME", configuration.path().toUtf8());
    QDir().mkpath(configuration.filePath("git"));
    QFile ignore(configuration.filePath("git/ignore"));
    ASSERT_TRUE(ignore.open(QIODevice::WriteOnly));
    ignore.write("*.log\n");
    ignore.close();
    CleanupRunFixture f;
    f.write("id_rsa", key);
    // Matched by its exact name alone, whatever characters a pattern would read otherwise.
    f.write("keys/id_rsa [old] #1*", production);
    f.write("debug.log", "rebuilt on every run\n");

    const CleanupPlan plan = f.plan();
    EXPECT_FALSE(plan.requiresPreservation());
    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryText(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_FALSE(f.remoteBranch(branch).has_value());
    EXPECT_FALSE(remoteHolds(f, key));
    EXPECT_FALSE(remoteHolds(f, production));
    EXPECT_EQ(vaultContents(f), (QMap<QString, QByteArray>{{"id_rsa", key}, {"keys/id_rsa [old] #1*", production}}));
}

// Left out of both the commit and the Recovery Vault, such a file keeps the worktree, as git
// refuses to remove it: with nothing else to preserve the run says so and changes nothing.
TEST(CleanupRunSensitiveUntracked, UntrackedFilesLeftOutWithNothingElseToPreserveStopTheRunAsTheReviewSaid)
{
    struct Case {
        const char* name;
        const char* file;
        // What the review's options make of the plan.
        std::function<void(CleanupPlan&)> leaveOut;
    };
    const QList<Case> cases{
        {"untracked files off", "notes.txt", [](CleanupPlan& plan) { plan.untrackedPathsToCommit.clear(); }},
        {"vault off", "id_rsa", [](CleanupPlan& plan) { plan.filesToArchive.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        f.write(c.file, key);
        CleanupPlan plan = f.plan();
        c.leaveOut(plan);
        ASSERT_FALSE(plan.requiresPreservation());
        const QByteArray before = f.git(f.worktree, {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all"});

        const CleanupReceipt receipt = f.execute(plan);

        EXPECT_EQ(receipt.errorSummary.text(), PreserveAndCleanRun::untrackedLeftOutText);
        EXPECT_EQ(f.git(f.worktree, {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all"}), before);
        EXPECT_EQ(f.vault->entries().size(), 0u);
        EXPECT_FALSE(f.remoteBranch(branch).has_value());
    }
}

} // namespace CleanupRunSensitiveUntracked
