// Put-back: words where HEAD and the work stand, and how to bring the work onto the branch.
#include "Services/Cleanup/PutBack/PutBackAdvice.h"

#include "Services/Cleanup/AdvisedCommand.h"

namespace {

// Used to tell a full ref for the recovery branch from other refs, and to cut a full ref down to
// the branch name.
const QString headsPrefix = QStringLiteral("refs/heads/");

// The first twelve characters of a commit name, enough to tell commits apart in a message.
QString shortCommit(const QString& sha)
{
    return sha.left(12);
}

// Where HEAD's commit stands relative to the run.
enum class HeadAt { start, runCommit, otherCommit };

// An absent HEAD commit never equals the start commit, and the second test also skips an absent
// one, so an unknown commit falls to `otherCommit`. When the run commit equals the start commit,
// `start` wins because it is checked first.
HeadAt headAt(const WorktreePutBack::Start& start, const PutBackAdvice::Situation& situation)
{
    if (situation.headCommit == start.headCommit)
        return HeadAt::start;
    if (situation.headCommit && situation.headCommit == start.runCommit)
        return HeadAt::runCommit;
    return HeadAt::otherCommit;
}

// On the recovery branch, the text says which commit HEAD is at. On another branch, it gives the
// name with its first eleven characters cut: "refs/heads/main" gives "main". When detached, it
// gives the full commit.
QString where(const WorktreePutBack::Start& start, const PutBackAdvice::Situation& situation)
{
    if (situation.headRef == headsPrefix + start.recoveryBranch) {
        const QString onBranch = QStringLiteral("it is on the recovery branch %1").arg(start.recoveryBranch);
        switch (headAt(start, situation)) {
        case HeadAt::start:
            return onBranch + QStringLiteral(", with its changes uncommitted");
        case HeadAt::runCommit:
            return onBranch + QStringLiteral(", with its changes committed there");
        case HeadAt::otherCommit:
            // The "unknown" fallback also passes through `shortCommit`, which leaves a word that
            // short unchanged.
            return onBranch + QStringLiteral(", at commit %1, which this cleanup did not make")
                                  .arg(shortCommit(situation.headCommit.value_or(QStringLiteral("unknown"))));
        }
    }
    if (situation.headRef)
        return QStringLiteral("it is on the branch %1").arg(situation.headRef->mid(headsPrefix.size()));
    return QStringLiteral("its HEAD is at %1").arg(situation.headCommit.value_or(QStringLiteral("an unknown commit")));
}

// Where the work is and, where the branch can take it, how to bring it there.
QString whereTheWorkIs(const WorktreePutBack::Start& start, const PutBackAdvice::Situation& situation)
{
    // Off the recovery branch, that branch is mentioned only when its tip moved from the start
    // commit: only then does it hold work of its own.
    const QString& recovery = start.recoveryBranch;
    if (situation.headRef != headsPrefix + recovery) {
        if (situation.recoveryBranchTip && situation.recoveryBranchTip != start.headCommit)
            return QStringLiteral(" The recovery branch %1 keeps commit %2.").arg(recovery, shortCommit(*situation.recoveryBranchTip));
        return {};
    }
    // A start without a commit (an unborn branch) gets no "on top of" part.
    const QString onTop = start.headCommit.isEmpty() ? QString() : QStringLiteral(", on top of commit ") + shortCommit(start.headCommit);
    QString work;
    QString changes;
    switch (headAt(start, situation)) {
    case HeadAt::start:
        work = QStringLiteral(" Its work is uncommitted in the worktree") + onTop;
        changes = QStringLiteral("commit it on the recovery branch %1, then apply the changes of that commit").arg(recovery);
        break;
    case HeadAt::runCommit:
        // HEAD being at the run's commit is what `HeadAt::runCommit` checks, so `headCommit` is
        // present here.
        work = QStringLiteral(" Its work is committed as %1 on the recovery branch %2").arg(shortCommit(*situation.headCommit), recovery)
               + onTop;
        // Between the start and the run's last commit: a run that kept the staged versions made two.
        changes = start.headCommit.isEmpty()
                      ? QStringLiteral("apply the changes of commit %1").arg(shortCommit(*situation.headCommit))
                      : QStringLiteral("apply the changes from commit %1 to commit %2")
                            .arg(shortCommit(start.headCommit), shortCommit(*situation.headCommit));
        break;
    // A commit this cleanup did not make gives no guidance on what to apply: its commits are only
    // pointed out.
    case HeadAt::otherCommit:
        return QStringLiteral(" Those commits stay on the recovery branch %1.").arg(recovery);
    }
    // A detached start, or a start branch that no longer exists, leaves no branch to bring the
    // work onto, so the sentence ends there.
    if (!start.branch || !situation.branchExists)
        return work + QLatin1Char('.');
    const QString& branch = *start.branch;
    // With the branch checked out in another worktree, the user is sent to that folder instead of
    // switching this one.
    if (situation.branchElsewhere)
        return work + QStringLiteral("; to bring it onto %1, %2 in the worktree %3, where %1 is checked out.")
                          .arg(branch, changes, *situation.branchElsewhere);
    return work + QStringLiteral("; to bring it onto %1, %2 after switching the worktree to %1.").arg(branch, changes);
}

} // namespace

// A detached start is named by its short commit.
QString PutBackAdvice::startName(const WorktreePutBack::Start& start)
{
    if (start.branch)
        return QStringLiteral("its branch ") + *start.branch;
    return QStringLiteral("commit ") + shortCommit(start.headCommit);
}

QString PutBackAdvice::indexChangedMeanwhile(const WorktreePutBack::Start& start, const QStringList& changedPaths)
{
    // At most five paths are named: with eight changed paths, five are listed, then " and 3 more".
    constexpr qsizetype named = 5;
    QString text = QStringLiteral("The worktree is back on %1, but its index was changed while the cleanup ran, so what was "
                                  "staged before the cleanup was not written over it.")
                       .arg(startName(start));
    if (!changedPaths.isEmpty()) {
        text += QStringLiteral(" Staged otherwise than before the cleanup: ") + changedPaths.mid(0, named).join(QStringLiteral(", "));
        if (changedPaths.size() > named)
            text += QStringLiteral(" and %1 more").arg(changedPaths.size() - named);
        text += QLatin1Char('.');
    }
    // The ref is named only when the start recorded one.
    if (start.keptVersionsRef)
        text += QLatin1Char(' ') + keptVersions(*start.keptVersionsRef);
    return text;
}

QString PutBackAdvice::indexUnread(const WorktreePutBack::Start& start)
{
    QString text = QStringLiteral("The worktree is back on %1, but what was staged before the cleanup was not put back: git "
                                  "could not list the index to tell whether it changed while the cleanup ran, so its changes "
                                  "may show as staged.")
                       .arg(startName(start));
    if (start.keptVersionsRef)
        text += QLatin1Char(' ') + keptVersions(*start.keptVersionsRef);
    return text;
}

QString PutBackAdvice::keptVersions(const QString& keptVersionsRef)
{
    return QStringLiteral("The versions staged before the cleanup are kept in the repository under %1 (for example git "
                          "show %1:<file>).")
        .arg(keptVersionsRef);
}

QString PutBackAdvice::indexNamesMissingObject(const WorktreePutBack::Start& start, const QString& object)
{
    return QStringLiteral("The worktree is back on %1, but what was staged was not put back: the index as it was names "
                          "object %2, which git no longer has, so its changes may show as staged.")
        .arg(startName(start), object);
}

// A branch start re-points HEAD at the branch by name. A detached start writes the commit into
// HEAD itself: `--no-deref` keeps `update-ref` from moving a branch HEAD may point to.
QStringList PutBackAdvice::returningArguments(const WorktreePutBack::Start& start)
{
    if (start.branch)
        return {QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), headsPrefix + *start.branch};
    return {QStringLiteral("update-ref"), QStringLiteral("--no-deref"), QStringLiteral("HEAD"), start.headCommit};
}

// A returnable situation gets the one command; otherwise the text goes on to where the work is and
// how to bring it onto the branch.
QString PutBackAdvice::standing(const WorktreePutBack::Start& start, const Situation& situation)
{
    QString text = QStringLiteral("The worktree could not be put back on %1 (%2): %3.")
                       .arg(PutBackAdvice::startName(start), situation.reason, where(start, situation));
    if (situation.returnable)
        return text + QStringLiteral(" To return it to %1, run: %2")
                          .arg(PutBackAdvice::startName(start), AdvisedCommand::git(start.worktreePath, returningArguments(start)));
    return text + whereTheWorkIs(start, situation);
}
