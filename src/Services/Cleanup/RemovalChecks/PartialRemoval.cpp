// Removal checks: counts the files left in the folder and words the failed removal's summary.
#include "Services/Cleanup/RemovalChecks/PartialRemoval.h"

#include "Services/Cleanup/RemovalChecks/WorktreeEntries.h"
#include "Services/Cleanup/RemovalChecks/WorktreeSurvey.h"
#include "Services/Git/WorktreeIdentity.h"
#include "Shared/Foundation/PathBytes.h"

#include <QByteArray>

#include <sys/stat.h>

QString PartialRemoval::remainingText(const Leftover& leftover)
{
    // Zero files needs its own wording; otherwise the join below would leave nothing after the
    // colon.
    if (leftover.fileCount == 0)
        return QStringLiteral("no file remains in it");
    QString text = QStringLiteral("%1 file(s) remain in it: %2").arg(leftover.fileCount).arg(leftover.firstFiles.join(QStringLiteral(", ")));
    // Only the first `namedFiles` are named. For example, 5 files with 3 named give "5 file(s)
    // remain in it: a, b, c and 2 more".
    if (leftover.fileCount > leftover.firstFiles.size())
        text += QStringLiteral(" and %1 more").arg(leftover.fileCount - leftover.firstFiles.size());
    return text;
}

namespace {

// One sentence on where the work lives: with a pushed recovery branch, that branch with its commit
// and local branch; without one, that nothing needed preserving, naming any branch kept.
QString workText(const PartialRemoval::WhereTheWorkIs& where)
{
    QString text;
    if (where.remoteBranch) {
        text = QStringLiteral("Its work is on the remote branch ") + *where.remoteBranch;
        if (where.commit)
            text += QStringLiteral(" at ") + where.commit->left(12);
        if (where.localBranch)
            text += QStringLiteral(" and on the local branch ") + *where.localBranch;
    } else {
        text = QStringLiteral("It held no work that needed preserving");
        if (where.branch)
            text += QStringLiteral("; its branch ") + *where.branch + QStringLiteral(" stays in the repository");
    }
    // The Recovery Vault count is added in either case, so a run that pushed nothing still reports
    // its archived files.
    if (where.vaultFiles > 0)
        text += QStringLiteral(", and %1 of its file(s) are in the Recovery Vault").arg(where.vaultFiles);
    return text + QLatin1Char('.');
}

} // namespace

PartialRemoval::Leftover PartialRemoval::filesBeneath(const QString& folder)
{
    Leftover leftover;
    // Directories are skipped, so only files and other non-directory entries count. Names are
    // taken in the walk's order until `namedFiles` are held.
    WorktreeEntries::walk(folder, [&](const QByteArray& path, const struct stat& status) {
        if (S_ISDIR(status.st_mode))
            return;
        ++leftover.fileCount;
        if (leftover.firstFiles.size() < namedFiles)
            leftover.firstFiles.append(WorktreeSurvey::shortened(PathBytes::decode(path)));
    });
    return leftover;
}

std::optional<QString> PartialRemoval::describe(const WhereTheWorkIs& where, const QString& gitMessage)
{
    GitWorktreeEntry entry;
    entry.path = where.worktreePath;
    // An entry carrying only the path is checked against the repository. No mismatch means git
    // left the worktree as it was, so there is no partial removal to describe.
    if (!WorktreeIdentity::mismatch(entry, where.repositoryRoot))
        return std::nullopt;

    QString text = QStringLiteral("Git stopped part-way through removing the worktree at ") + where.worktreePath;
    // Git's lines, as one sentence.
    const QString message = gitMessage.simplified();
    if (!message.isEmpty())
        text += QStringLiteral(": ") + message;
    // The sentence is closed so that the folder sentence appended next reads as a separate one.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    struct stat status {};
    // Any `lstat` failure is reported as the folder being gone.
    if (::lstat(PathBytes::encode(where.worktreePath).constData(), &status) != 0)
        text += QStringLiteral(" Its folder is gone. ");
    else
        text += QStringLiteral(" The folder is no longer a Git worktree, and ") + remainingText(filesBeneath(where.worktreePath))
              + QStringLiteral(". ");
    return text + workText(where);
}
