#include "Services/Cleanup/Run/PushProgress.h"

#include <gtest/gtest.h>

// Git's own progress output of pushes (git 2.39, the C locale), as far as each got.
namespace PushProgressOutput {

using namespace std::chrono_literals;

const QByteArray counted = "Enumerating objects: 20, done.\n"
                           "Counting objects:  50% (10/20)\rCounting objects: 100% (20/20)\rCounting objects: 100% (20/20), done.\n"
                           "Delta compression using up to 8 threads\n"
                           "Compressing objects: 100% (12/12)\rCompressing objects: 100% (12/12), done.\n";
const QByteArray sending = counted + "Writing objects:  40% (8/20)\rWriting objects:  45% (9/20), 1.20 MiB | 310.00 KiB/s\r";
const QByteArray sent = counted
                        + "Writing objects: 100% (20/20)\rWriting objects: 100% (20/20), 2.61 MiB | 1.20 MiB/s, done.\n"
                          "Total 20 (delta 4), reused 0 (delta 0), pack-reused 0\n"
                          "remote: Resolving deltas: 100% (4/4), done.\n";

TEST(PushProgress, SaysWhatAStalledPushWaitsOnFromHowFarItGot)
{
    struct Case {
        const char* name;
        QByteArray written;
        QString waiting;
        QString unfinished;
    };
    const Case cases[] = {
        {"NothingSent", "",
         "Waiting for the remote origin to answer the push, or for the repository's pre-push hook to finish: nothing was "
         "sent in 15 seconds.",
         "The push to the remote origin did not finish within 180 seconds: nothing was sent (the remote had not answered, or "
         "the repository's pre-push hook was still running)."},
        {"PartSent", sending,
         "Waiting for the remote origin to take the rest of the push: it has taken nothing more in 15 seconds (Writing "
         "objects: 45% (9/20), 1.20 MiB | 310.00 KiB/s).",
         "The push to the remote origin did not finish within 180 seconds: the remote had taken only part of it (Writing "
         "objects: 45% (9/20), 1.20 MiB | 310.00 KiB/s)."},
        {"AllSent", sent,
         "Waiting for the remote origin to finish accepting the push: all of it was sent, and a server hook may still be "
         "running.",
         "The push to the remote origin did not finish within 180 seconds: all of it was sent, and the remote had not "
         "finished accepting it (a server hook may have been running)."},
        {"AllSentAndTheHookSpoke", sent + "remote: Waiting for CI run https://ci:s3cret@ci.example/run/7        \n",
         "Waiting for the remote origin to finish accepting the push: all of it was sent, and a server hook may still be "
         "running. The remote said: Waiting for CI run https://***@ci.example/run/7.",
         "The push to the remote origin did not finish within 180 seconds: all of it was sent, and the remote had not "
         "finished accepting it (a server hook may have been running). The remote said: Waiting for CI run "
         "https://***@ci.example/run/7."},
        // Nothing new to send: git sends an empty pack.
        {"NothingNewToSend", "Total 0 (delta 0), reused 0 (delta 0), pack-reused 0\n",
         "Waiting for the remote origin to finish accepting the push: all of it was sent, and a server hook may still be "
         "running.",
         "The push to the remote origin did not finish within 180 seconds: all of it was sent, and the remote had not "
         "finished accepting it (a server hook may have been running)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PushProgress::waitingText("origin", c.written, 15s), c.waiting);
        EXPECT_EQ(PushProgress::unfinishedText("origin", 180s, c.written), c.unfinished);
    }
}

TEST(PushProgress, WhatGitSaidOfAPushLeavesItsProgressOut)
{
    const QString declined = QString::fromUtf8(sent)
                             + "remote: checking        \n"
                               "To ../remote.git\n"
                               " ! [remote rejected] HEAD -> tallowmere/feature (pre-receive hook declined)\n"
                               "error: failed to push some refs to '../remote.git'";
    EXPECT_EQ(PushProgress::withoutProgress(declined),
              "remote: checking\nTo ../remote.git\n! [remote rejected] HEAD -> tallowmere/feature (pre-receive hook declined)\n"
              "error: failed to push some refs to '../remote.git'");
    // A hook's words that look like numbers stay the hook's.
    EXPECT_EQ(PushProgress::withoutProgress("remote: Total 3 failing tests\nremote: Writing objects is not allowed here"),
              "remote: Total 3 failing tests\nremote: Writing objects is not allowed here");
    EXPECT_EQ(PushProgress::withoutProgress("fatal: unable to access 'https://host/repo.git/': Could not resolve host: host"),
              "fatal: unable to access 'https://host/repo.git/': Could not resolve host: host");
}

// Git runs the pre-push hook before it sends anything: what the hook printed comes first. Git's
// transport and the ssh under it write at the same time as git's progress, at times before it.
TEST(PushProgress, WhatGitSaidWhileSendingLeavesTheHooksWordsBeforeItOut)
{
    const QString hook = "PASS src/cart.test.ts\nTests 12 passed\n";
    EXPECT_EQ(PushProgress::saidWhileSending(hook + QString::fromUtf8(sent)
                                             + "error: RPC failed; HTTP 413 curl 22 The requested URL returned error: 413\n"
                                               "send-pack: unexpected disconnect while reading sideband packet\n"
                                               "fatal: the remote end hung up unexpectedly\nEverything up-to-date\n"),
              "error: RPC failed; HTTP 413 curl 22 The requested URL returned error: 413\n"
              "send-pack: unexpected disconnect while reading sideband packet\n"
              "fatal: the remote end hung up unexpectedly\nEverything up-to-date");
    EXPECT_EQ(PushProgress::saidWhileSending("PASS src/cart.test.ts\nConnection to host closed by remote host.\n"
                                             + QString::fromUtf8(counted)
                                             + "send-pack: unexpected disconnect while reading sideband packet\n"
                                               "fatal: the remote end hung up unexpectedly\n"),
              "Connection to host closed by remote host.\nsend-pack: unexpected disconnect while reading sideband packet\n"
              "fatal: the remote end hung up unexpectedly");
}

} // namespace PushProgressOutput
