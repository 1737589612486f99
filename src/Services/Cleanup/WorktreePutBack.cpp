/*
 * Returns a worktree to the branch or commit a cleanup run started from, after the run moved HEAD
 * onto its recovery branch, and reports how far that got. putBack reads HEAD and moves it back
 * only while it still stands on the recovery branch, then restores the kept index and deletes a
 * recovery branch the run made and did not push. It reads the recovery branch's tip last. When
 * HEAD stays elsewhere, the outcome's standing text says where it is and gives a shell command,
 * built by command, that moves it back by hand.
 */
#include "Services/Cleanup/WorktreePutBack.h"

#include "Services/Cleanup/SpaceReserve.h"

#include <QRegularExpression>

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

// On a branch, only the branch HEAD names is compared, so a branch whose commit moved still counts
// as the start. A detached start needs HEAD detached and at headCommit.
bool atStart(const Head& head, const WorktreePutBack::Start& start)
{
    if (start.branch)
        return head.symbolic == headsPrefix + *start.branch;
    return !head.symbolic && head.commit == start.headCommit;
}

// A command that could not run gives its error; one that ran gives its trimmed standard error,
// which may be empty.
QString reasonOf(const Result<CommandResult>& result)
{
    if (!result)
        return result.error().description();
    return result->standardError.trimmed();
}

// The command that moves HEAD back, and words for where it goes.
QString returningArguments(const WorktreePutBack::Start& start)
{
    if (start.branch)
        return QStringLiteral("symbolic-ref HEAD ") + headsPrefix + *start.branch;
    return QStringLiteral("update-ref --no-deref HEAD ") + start.headCommit;
}

QString startName(const WorktreePutBack::Start& start)
{
    if (start.branch)
        return QStringLiteral("its branch ") + *start.branch;
    return QStringLiteral("commit ") + start.headCommit.left(12);
}

} // namespace

QString WorktreePutBack::command(const QString& worktreePath, const QString& arguments)
{
    // A path made only of these characters is left unquoted. Any other is put in single quotes,
    // with each quote inside turned into '\'' so the shell ends the quoting, adds a literal quote
    // and resumes: /tmp/it's becomes '/tmp/it'\''s'.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./@%+=:,-]+$"));
    QString path = worktreePath;
    if (!plain.match(path).hasMatch())
        path = QLatin1Char('\'') + path.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    return QStringLiteral("git -C ") + path + QLatin1Char(' ') + arguments;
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
    // The checks run in order and the first that fails is the refusal. HEAD is moved only from the
    // recovery branch, where the run left it.
    if (!atStart(head, start)) {
        if (start.headCommit.isEmpty()) {
            refusal = QStringLiteral("the commit it started from is unknown");
        } else if (head.symbolic != recoveryRef) {
            // Someone else moved it during the run: theirs to keep.
            refusal = QStringLiteral("it is no longer on the recovery branch");
        } else if (start.branch && commitOf(git, path, headsPrefix + *start.branch) != start.headCommit) {
            // The kept index belongs to the start commit; a branch that moved would not match it.
            refusal = QStringLiteral("the branch %1 no longer points at %2").arg(*start.branch, start.headCommit.left(12));
        } else {
            // For a detached start, update-ref is given the commit read above as HEAD's expected
            // old value.
            const Result<CommandResult> moved =
                start.branch
                    ? git.run({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), headsPrefix + *start.branch}, path,
                              refTimeout)
                    : git.run({QStringLiteral("update-ref"), QStringLiteral("--no-deref"), QStringLiteral("HEAD"),
                               start.headCommit, head.commit.value_or(QString())},
                              path, refTimeout);
            // The exit status is not the judge: git may have moved HEAD and failed after.
            head = readHead(git, path);
            // A move git reported as done that left HEAD elsewhere is told apart from one git
            // refused.
            if (!atStart(head, start))
                refusal = moved && moved->exitCode == 0 ? QStringLiteral("HEAD did not move") : reasonOf(moved);
        }
    }
    // Also true with no move at all, when HEAD was already at the start.
    outcome.headReturned = atStart(head, start);

    if (outcome.headReturned) {
        // With no kept index there is nothing to restore, so the index counts as returned.
        outcome.indexReturned = true;
        if (index) {
            if (auto restored = index->restore(); !restored) {
                outcome.indexReturned = false;
                outcome.standing = QStringLiteral("The worktree is back on %1, but what was staged could not be put back "
                                                  "(%2), so its changes may show as staged.")
                                       .arg(startName(start), restored.error().description());
            }
        }
        // Never the branch HEAD names; only while it still names the start commit.
        if (start.recoveryBranchMadeByRun && !start.pushed && start.branch != start.recoveryBranch)
            git.run({QStringLiteral("update-ref"), QStringLiteral("-d"), recoveryRef, start.headCommit}, path, refTimeout);
    }
    // Read after any deletion, so it is absent once the branch is gone and otherwise names the
    // commit holding the run's work.
    outcome.recoveryBranchTip = commitOf(git, path, recoveryRef);

    if (!outcome.headReturned) {
        QString where;
        // The wording follows the branch HEAD names. On the recovery branch, a commit other than
        // the start commit means the changes were committed there.
        if (head.symbolic == recoveryRef) {
            where = QStringLiteral("it is on the recovery branch %1").arg(start.recoveryBranch);
            where += head.commit && head.commit != start.headCommit
                         ? QStringLiteral(", with its changes committed there")
                         : QStringLiteral(", with its changes uncommitted");
        } else if (head.symbolic) {
            where = QStringLiteral("it is on the branch %1").arg(head.symbolic->mid(headsPrefix.size()));
        } else {
            where = QStringLiteral("its HEAD is at %1").arg(head.commit.value_or(QStringLiteral("an unknown commit")));
        }
        // Both %1 markers take the same start name.
        outcome.standing = QStringLiteral("The worktree could not be put back on %1 (%2): %3. To return it to %1, run: %4")
                               .arg(startName(start), refusal.value_or(QStringLiteral("unknown reason")), where,
                                    command(path, returningArguments(start)));
    }
    return outcome;
}
