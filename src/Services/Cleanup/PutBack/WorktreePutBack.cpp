// Put-back: moves HEAD back by name, writes the kept index back, drops an unused recovery branch.
#include "Services/Cleanup/PutBack/WorktreePutBack.h"

#include "Services/Cleanup/PutBack/CheckedOutBranch.h"
#include "Services/Cleanup/PutBack/IndexAsLeft.h"
#include "Services/Cleanup/PutBack/KeptIndexVersions.h"
#include "Services/Cleanup/PutBack/PutBackAdvice.h"
#include "Services/Cleanup/PutBack/SpaceReserve.h"

#include <QRegularExpression>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr Seconds refTimeout = 20s;

const QString headsPrefix = QStringLiteral("refs/heads/");

struct Head {
    // The full name of the branch HEAD names; absent when detached (or unreadable).
    std::optional<QString> symbolic;
    std::optional<QString> commit;
};

Head readHead(const GitCommandRunner& git, const QString& path)
{
    return {git.optionalString({QStringLiteral("symbolic-ref"), QStringLiteral("--quiet"), QStringLiteral("HEAD")}, path,
                               refTimeout),
            git.optionalString({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                QStringLiteral("HEAD^{commit}")},
                               path, refTimeout)};
}

std::optional<QString> commitOf(const GitCommandRunner& git, const QString& path, const QString& ref)
{
    return git.optionalString({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                               ref + QStringLiteral("^{commit}")},
                              path, refTimeout);
}

bool atStart(const Head& head, const WorktreePutBack::Start& start)
{
    if (start.branch)
        return head.symbolic == headsPrefix + *start.branch;
    return !head.symbolic && head.commit == start.headCommit;
}

QString reasonOf(const Result<CommandResult>& result)
{
    if (!result)
        return result.error().description();
    return result->standardError.trimmed();
}

} // namespace

QString WorktreePutBack::startCommit(const std::optional<QString>& headSHA)
{
    if (!headSHA || std::ranges::all_of(*headSHA, [](QChar character) { return character == QLatin1Char('0'); }))
        return {};
    return *headSHA;
}

WorktreePutBack::Outcome WorktreePutBack::putBack(const GitCommandRunner& git, const Start& start,
                                                  const std::optional<IndexSnapshot>& index)
{
    const QString& path = start.worktreePath;
    const QString recoveryRef = headsPrefix + start.recoveryBranch;
    Outcome outcome;
    // The room the run set aside is what lets the writes below through on a full disk.
    if (index)
        SpaceReserve::release(index->path());

    Head head = readHead(git, path);
    std::optional<QString> refusal;
    PutBackAdvice::Situation situation;
    // A branch with no commit yet: HEAD goes back to it while it still has none.
    const std::optional<QString> startCommit = start.headCommit.isEmpty() ? std::nullopt : std::optional(start.headCommit);
    if (!atStart(head, start)) {
        if (!startCommit && !start.branch) {
            refusal = QStringLiteral("the commit it started from is unknown");
        } else if (head.symbolic != recoveryRef) {
            // Someone else moved it during the run: theirs to keep.
            refusal = QStringLiteral("it is no longer on the recovery branch");
        } else if (head.commit && head.commit != start.headCommit && head.commit != start.runCommit) {
            // Commits made there by hand during the run: they stay where they were made.
            refusal = QStringLiteral("the recovery branch holds commits that this cleanup did not make");
        } else if (const auto branchCommit = start.branch ? commitOf(git, path, headsPrefix + *start.branch) : startCommit;
                   branchCommit != startCommit) {
            // The kept index belongs to the start commit; a branch that moved would not match it.
            situation.branchExists = branchCommit.has_value();
            refusal = !branchCommit ? QStringLiteral("the branch %1 no longer exists").arg(*start.branch)
                      : startCommit ? QStringLiteral("the branch %1 has moved on from %2 to %3")
                                          .arg(*start.branch, start.headCommit.left(12), branchCommit->left(12))
                                    : QStringLiteral("the branch %1 has had its first commit, %2, since")
                                          .arg(*start.branch, branchCommit->left(12));
        } else if (const auto holder = start.branch ? CheckedOutBranch::elsewhere(git, path, *start.branch)
                                                    : Result<std::optional<QString>>(std::nullopt);
                   !holder || *holder) {
            // A branch is checked out in one worktree at a time.
            if (holder)
                situation.branchElsewhere = **holder;
            refusal = holder ? QStringLiteral("the branch %1 is checked out in the worktree %2").arg(*start.branch, **holder)
                             : QStringLiteral("git could not list the worktrees: %1").arg(holder.error().description());
        } else {
            const Result<CommandResult> moved =
                start.branch
                    ? git.run({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), headsPrefix + *start.branch}, path,
                              refTimeout)
                    : git.run({QStringLiteral("update-ref"), QStringLiteral("--no-deref"), QStringLiteral("HEAD"),
                               start.headCommit, head.commit.value_or(QString())},
                              path, refTimeout);
            // The exit status is not the judge: git may have moved HEAD and failed after.
            head = readHead(git, path);
            if (!atStart(head, start)) {
                refusal = moved && moved->exitCode == 0 ? QStringLiteral("HEAD did not move") : reasonOf(moved);
                // Only HEAD stood in the way, so moving it is all that is left to do.
                situation.returnable = head.symbolic == recoveryRef;
            }
        }
    }
    outcome.headReturned = atStart(head, start);

    if (outcome.headReturned) {
        outcome.indexReturned = true;
        if (index) {
            const std::optional<bool> asLeft =
                start.indexLeftDigest ? IndexAsLeft::holds(git, path, start.indexLeftDigest, *index) : std::optional(true);
            if (asLeft != true) {
                // What someone staged or switched to meanwhile is theirs, and an index git could not
                // list may be theirs too: the kept versions stay in git.
                outcome.indexReturned = false;
                outcome.standing = asLeft ? PutBackAdvice::indexChangedMeanwhile(
                                                start, start.keptVersionsRef
                                                           ? KeptIndexVersions::pathsChangedSince(git, path, *start.keptVersionsRef)
                                                           : QStringList())
                                          : PutBackAdvice::indexUnread(start);
                outcome.keptVersionsNamed = start.keptVersionsRef.has_value();
            } else if (const auto missing = KeptIndexVersions::missingObject(git, path, *index); !missing || *missing) {
                outcome.indexReturned = false;
                outcome.standing = missing ? PutBackAdvice::indexNamesMissingObject(start, **missing)
                                           : QStringLiteral("The worktree is back on %1, but what was staged was not put back: "
                                                            "git could not check the objects its index names (%2).")
                                                 .arg(PutBackAdvice::startName(start), missing.error().description());
            } else if (auto restored = index->restore(); !restored) {
                outcome.indexReturned = false;
                outcome.finishableLater = true;
                outcome.standing = QStringLiteral("The worktree is back on %1, but what was staged could not be put back "
                                                  "(%2), so its changes may show as staged.")
                                       .arg(PutBackAdvice::startName(start), restored.error().description());
            }
        }
        // Never the branch HEAD names; only while it still names the start commit.
        if (start.recoveryBranchMadeByRun && !start.pushed && start.branch != start.recoveryBranch && startCommit)
            git.run({QStringLiteral("update-ref"), QStringLiteral("-d"), recoveryRef, start.headCommit}, path, refTimeout);
    }
    outcome.recoveryBranchTip = commitOf(git, path, recoveryRef);

    if (!outcome.headReturned) {
        situation.headRef = head.symbolic;
        situation.headCommit = head.commit;
        situation.reason = refusal.value_or(QStringLiteral("unknown reason"));
        situation.recoveryBranchTip = outcome.recoveryBranchTip;
        outcome.finishableLater = situation.returnable;
        outcome.standing = PutBackAdvice::standing(start, situation);
    }
    return outcome;
}
