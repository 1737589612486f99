// The note on a put-back worktree: left as it was, or the files that changed or went uncompared.
#include "Services/Cleanup/PutBack/PutBackNote.h"

#include "Shared/Formatting/Sentences.h"

QString PutBackNote::startName(const std::optional<QString>& branch, const std::optional<QString>& headCommit)
{
    // A branch is named even when a commit is also known; only a detached start uses the commit,
    // cut to its first 12 characters, so a 40-digit hash shows as its first 12 digits.
    if (branch)
        return QStringLiteral("its branch ") + *branch;
    return QStringLiteral("commit ") + headCommit.value_or(QString()).left(12);
}

namespace {

// The files that changed while the cleanup ran, then those that changed after it stopped.
QString changedText(const QStringList& changed, const PutBackNote::ChangedAfterStop& afterStop)
{
    QStringList whileRan;
    QStringList after;
    // Each path goes into exactly one list; without `afterStop`, every path counts as changed
    // while the cleanup ran.
    for (const QString& path : changed)
        (afterStop && afterStop(path) ? after : whileRan).append(path);
    using Changed = WorktreeFileStates::Changed;
    // An empty list gives an empty part rather than a text that names no files.
    return Sentences::joined({whileRan.isEmpty() ? QString() : WorktreeFileStates::changedText(whileRan, Changed::whileTheCleanupRan),
                              after.isEmpty() ? QString() : WorktreeFileStates::changedText(after, Changed::afterTallowmereStopped)});
}

} // namespace

QString PutBackNote::of(const GitCommandRunner& git, const QString& worktreePath,
                        const std::optional<WorktreeFileStates>& filesAtStart, const QString& startName,
                        const std::optional<QString>& standing, LastStop lastStop, const ChangedAfterStop& afterStop)
{
    std::optional<QStringList> changed;
    QStringList uncompared;
    // Without `filesAtStart`, or when taking the states now fails, `changed` stays absent, and the
    // note ends with the files that could not be compared.
    if (filesAtStart) {
        if (const auto now = WorktreeFileStates::take(git, worktreePath)) {
            changed = now->changedSince(*filesAtStart);
            uncompared = now->uncomparedFoldersWith(*filesAtStart);
        }
    }
    const QString changedFiles = changed && !changed->isEmpty() ? changedText(*changed, afterStop) : QString();
    // A standing from the put-back comes first, followed by any changed files; uncompared folders
    // are not mentioned in this case.
    if (standing)
        return Sentences::joined({*standing, changedFiles});
    // The note says the worktree was left as it was only when the comparison ran, found no change
    // and left no folder unlooked.
    if (changed && changed->isEmpty() && uncompared.isEmpty())
        return leftAsItWasText;

    const QString back = QStringLiteral("The worktree is back on ") + startName + QStringLiteral(" with its index as it was");
    if (changed && !changed->isEmpty())
        return Sentences::joined({back, changedFiles});
    // Reached when `changed` is absent, or empty with uncompared folders: for the folders local
    // and notes this gives "…, but the files in local, notes could not all be compared with how
    // they were".
    const QString uncomparedText =
        changed ? back + QStringLiteral(", but the files in ") + uncompared.join(QStringLiteral(", "))
                      + QStringLiteral(" could not all be compared with how they were")
                : back + QStringLiteral(", but its files could not be compared with how they were");
    // `fullStop` appends a period whatever the last folder's name ends with.
    return lastStop == LastStop::asSentence ? Sentences::ended(uncomparedText) : uncomparedText + QLatin1Char('.');
}
