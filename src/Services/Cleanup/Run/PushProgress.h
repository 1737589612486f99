// Cleanup run: how far a push got, told from git's progress output, and the words for its waits.
#pragma once

#include "Services/Process/CommandInvocation.h"

#include <QByteArray>
#include <QString>

// How far a push got, told from what git writes to its standard error with "--progress": the
// objects it counts and writes (which begin once the remote answered and the pre-push hook let the
// push go), the "Total" line once all of it was sent, and the remote's own words ("remote: …", a
// server hook's among them). A push that has sent everything waits on the remote to accept it,
// and the remote runs its hooks before it says so.
namespace PushProgress {

enum class Standing {
    // Nothing sent: the remote has not answered, or the repository's pre-push hook still runs.
    notBegun,
    // Part of the work sent.
    sending,
    // All of it sent: the remote has not finished accepting it.
    sent,
};

struct Reading {
    Standing standing = Standing::notBegun;
    // Git's last progress line while it sends ("Writing objects: 45% (9/20)").
    QString lastProgress;
    // The remote's last words, without git's "remote:" (credentials masked); empty where it said none.
    QString remoteSaid;
};

Reading read(const QByteArray& errorSoFar);

// What a push that has shown no progress for `quietFor` waits on, as the run says it meanwhile:
// "Waiting for the remote origin to finish accepting the push: all of it was sent, and a server
// hook may still be running." and the remote's last words.
QString waitingText(const QString& remote, const QByteArray& errorSoFar, Seconds quietFor);

// A push that did not finish within `limit`: how far it got, and the remote's last words.
QString unfinishedText(const QString& remote, Seconds limit, const QByteArray& errorSoFar);

// Git's error output of a push without its progress lines: what git said of the push.
QString withoutProgress(const QString& errorOutput);

// What git itself said once it had begun to send: its error output from its first progress line
// on (or from its transport's word of a failed connection, written at the same time, where that
// came first: "error: RPC failed", "send-pack:", "fatal: the remote end hung up", ssh's
// "Connection to … closed by remote host"), without the progress. Git runs the repository's
// pre-push hook before it sends anything, so the hook's words all come before.
QString saidWhileSending(const QString& errorOutput);

} // namespace PushProgress
