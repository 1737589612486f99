#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Support/CleanupRunFixture.h"
#include "Support/GitHttpServer.h"
#include "Support/LogCapture.h"
#include "Support/RecoveryBranch.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// A remote served over http(s), as a forge serves it: a public project that asks for a sign-in to
// push, a credential helper that waits on the user, a busy server slow to give its first answer.
// What the review and the run say is what git met, and a slow answer is waited for.
namespace CleanupRunHttpRemote {

using namespace std::chrono_literals;

std::string summaryOf(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

// The fixture's remote, served at `server`'s address, which the user cloned.
void servedBy(CleanupRunFixture& f, const GitHttpServer& server)
{
    f.git(f.repository, {"remote", "set-url", "origin", server.url("remote.git")});
}

// Every file beneath `folder`, read whole.
QByteArray everythingBeneath(const QString& folder)
{
    QByteArray all;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

// Reading needs no sign-in, pushing does: the review cannot tell (its question reads), the push
// finds out. The run says what the push met, names where it pushed, and leaves the worktree as it
// was; a token in the remote's address appears in none of its texts, receipts, records or logs.
TEST(CleanupRunHttpRemote, APublicProjectsPushThatWantsASignInSaysSo)
{
    struct Case {
        const char* name;
        // The address's sign-in, as "user:token@", if any.
        QString signIn;
        // What the push met, then git's words, which name the address without its sign-in.
        QString said;
    };
    const Case cases[]{
        {"none saved", "",
         "The push failed: the remote origin asked for a sign-in, and none was saved for it. Sign in to the remote so "
         "that your credential helper keeps the sign-in, then try again. Git said: fatal: could not read Username for "
         "'http://127.0.0.1:<port>': terminal prompts disabled."},
        {"an expired token in the address", "me:ghp_expired@",
         "The push failed: the remote origin refused the sign-in. The saved password or token may have expired: sign "
         "in to the remote again, then try again. Git said: fatal: Authentication failed for "
         "'http://127.0.0.1:<port>/remote.git/'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        GitHttpServer server(f.sandbox.path());
        server.requireSignIn(GitHttpServer::SignIn::forPushes);
        const QString port = QString::number(server.port());
        f.git(f.repository, {"remote", "set-url", "origin", "http://" + c.signIn + "127.0.0.1:" + port + "/remote.git"});
        const QString shown = "http://" + QString(c.signIn.isEmpty() ? "" : "***@") + "127.0.0.1:" + port + "/remote.git";
        f.writeWork();
        const CleanupPlan plan = f.plan();
        ASSERT_TRUE(plan.requiresPreservation());
        LogCapture log("com.tallowmere.app.cleanup");

        const CleanupReceipt receipt = f.execute(plan);

        // The commit stays on the recovery branch in the repository; the worktree is put back.
        EXPECT_EQ(receipt.outcome, CleanupOutcome::partiallyCompleted);
        const QString said = QString(c.said).replace("<port>", port);
        EXPECT_TRUE(receipt.errorSummary.text().value_or("").startsWith(said)) << summaryOf(receipt);
        EXPECT_TRUE(f.progress().contains(CleanupProgress{CleanupStage::pushing, "origin (" + shown + ")"}));
        EXPECT_EQ(f.remoteBranch(branch), std::nullopt);
        EXPECT_EQ(f.currentBranch(), "feature");
        EXPECT_TRUE(f.workIsInWorktree());
        QStringList texts = log.messages();
        for (const CleanupProgress& progress : f.progress())
            texts.append(progress.detail.value_or(""));
        texts.append(QString::fromUtf8(everythingBeneath(f.applicationFolder.path())));
        EXPECT_FALSE(texts.join("\n").contains("ghp_expired"));
    }
}

// The server asks for a sign-in at once; the credential helper waits (a keyring to unlock). The
// program's own limit ends git, which said nothing: the texts say that git did not finish and
// that the helper may be waiting, not that the host did not answer, and the run does not wait
// on it again.
TEST(CleanupRunHttpRemote, ACredentialHelperThatKeepsGitWaitingIsNamedNotTheNetwork)
{
    CleanupRunFixture f;
    f.write("pushed.txt", "pushed\n");
    f.git(f.worktree, {"add", "pushed.txt"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "pushed"});
    f.git(f.worktree, {"push", "--quiet", "--set-upstream", "origin", "feature"});
    GitHttpServer server(f.sandbox.path());
    server.requireSignIn(GitHttpServer::SignIn::always);
    servedBy(f, server);
    const QString calls = f.sandbox.filePath("helper.calls");
    const QString helper = f.sandbox.folder().write("bin/keyring-helper", "#!/bin/sh\necho \"$1\" >> '" + calls.toUtf8()
                                                                               + "'\nsleep 600\n");
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    f.git(f.repository, {"config", "credential.helper", helper});
    const CleanupPlan plan = f.plan();
    ASSERT_FALSE(plan.requiresPreservation());

    const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, false);
    const CleanupReceipt receipt = f.execute(plan);

    ASSERT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    const QString said = "Git did not finish talking to the remote origin within 9 seconds, so the commits were checked "
                         "against the last fetch: the local branch feature keeps them. A sign-in prompt of your "
                         "credential helper may be waiting (a keyring to unlock, a PIN to enter): answer it, or sign in "
                         "to the remote once with git in a terminal, then try again.";
    EXPECT_EQ(review.remoteCopyAsOfLastFetch, said);
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_EQ(receipt.remoteCopyNote, said);
    QFile called(calls);
    ASSERT_TRUE(called.open(QIODevice::ReadOnly));
    EXPECT_EQ(called.readAll(), "get\n");
}

// A busy server gives its first answer later than the connection limit, well within the
// question's own: the work is not refused as silent, and the run pushes it there.
TEST(CleanupRunHttpRemote, ASlowServerIsWaitedForNotRefusedAsSilent)
{
    CleanupRunFixture f;
    GitHttpServer server(f.sandbox.path());
    servedBy(f, server);
    f.writeWork();
    const CleanupPlan plan = f.plan();
    ASSERT_TRUE(plan.requiresPreservation());
    static_assert(CleanupRunFixture::remoteConnectionLimit < 4s);
    server.delayRefListings(4s);

    const CleanupPreflightReport review = f.coordinator->preflight(plan.worktree, true);
    server.delayRefListings(0s);
    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_TRUE(review.passed) << review.failures.join(" | ").toStdString();
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    ASSERT_TRUE(receipt.preservedCommitSHA.has_value());
    EXPECT_EQ(f.remoteBranch(branch), receipt.preservedCommitSHA);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
}

} // namespace CleanupRunHttpRemote
