// Cleanup run: the refusal of a push with no destination, with one command per remote.
#include "Services/Cleanup/Run/PushDestinationAdvice.h"

#include "Services/Cleanup/AdvisedCommand.h"
#include "Shared/Formatting/CredentialMasking.h"

#include <QStringList>

QString PushDestinationAdvice::refusal(const Worktree& worktree)
{
    QStringList names;
    QStringList choices;
    for (const GitRemote& remote : worktree.remotes) {
        names.append(remote.name);
        // The push URL is used when it is set, and the fetch URL otherwise. This is the address
        // git would push to.
        const QString& address = remote.pushURL.isEmpty() ? remote.fetchURL : remote.pushURL;
        QString choice = QStringLiteral("for ") + remote.name;
        // If a remote has neither URL, its choice is shown without the parenthesised address.
        if (!address.isEmpty())
            choice += QStringLiteral(" (") + CredentialMasking::masked(address) + QLatin1Char(')');
        // Each remote gets a command that sets remote.pushDefault to it, run in the worktree's
        // path. The choices follow the order of worktree.remotes.
        choices.append(choice + QStringLiteral(", run: ")
                       + AdvisedCommand::git(worktree.path, {QStringLiteral("config"), QStringLiteral("remote.pushDefault"),
                                                             remote.name}));
    }
    QString text;
    // This case needs both a branch and an upstream. A detached worktree, or a branch without an
    // upstream, gets the general wording instead.
    if (worktree.branch && worktree.tracking.upstreamBranch) {
        // The branch's remote came with its upstream, whose other name keeps git's own push from it.
        text = QStringLiteral("Git would not push the branch ") + *worktree.branch
            + QStringLiteral(" anywhere by itself: it follows ") + *worktree.tracking.upstreamBranch
            + QStringLiteral(", a branch of another name, and this repository has the remotes ");
    } else {
        const QString pushes =
            worktree.branch ? QStringLiteral("a push of the branch ") + *worktree.branch : QStringLiteral("a push");
        text = QStringLiteral("Git does not know where ") + pushes + QStringLiteral(" goes: this repository has the remotes ");
    }
    // The remote names are joined with commas and the choices with semicolons. An example: "...:
    // for a (url), run: ...; for b, run: ...".
    return text + names.join(QStringLiteral(", "))
        + QStringLiteral(", none called origin, and no push setting names one. Nothing was pushed or changed. Choose the "
                         "remote your pushes go to and clean again: ")
        + choices.join(QStringLiteral("; "));
}
