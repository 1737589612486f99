// The note on a put-back worktree: left as it was, or the files that changed or went uncompared.
#include "Services/Cleanup/PutBack/PutBackNote.h"

#include "Shared/Formatting/Sentences.h"

QString PutBackNote::startName(const std::optional<QString>& branch, const std::optional<QString>& headCommit)
{
    if (branch)
        return QStringLiteral("its branch ") + *branch;
    return QStringLiteral("commit ") + headCommit.value_or(QString()).left(12);
}

QString PutBackNote::of(const GitCommandRunner& git, const QString& worktreePath,
                        const std::optional<WorktreeFileStates>& filesAtStart, const QString& startName,
                        const std::optional<QString>& standing, LastStop lastStop)
{
    std::optional<QStringList> changed;
    QStringList uncompared;
    if (filesAtStart) {
        if (const auto now = WorktreeFileStates::take(git, worktreePath)) {
            changed = now->changedSince(*filesAtStart);
            uncompared = now->uncomparedFoldersWith(*filesAtStart);
        }
    }
    const QString changedText = changed && !changed->isEmpty() ? WorktreeFileStates::changedText(*changed) : QString();
    if (standing)
        return Sentences::joined({*standing, changedText});
    if (changed && changed->isEmpty() && uncompared.isEmpty())
        return leftAsItWasText;

    const QString back = QStringLiteral("The worktree is back on ") + startName + QStringLiteral(" with its index as it was");
    if (changed && !changed->isEmpty())
        return Sentences::joined({back, changedText});
    const QString uncomparedText =
        changed ? back + QStringLiteral(", but the files in ") + uncompared.join(QStringLiteral(", "))
                      + QStringLiteral(" could not all be compared with how they were")
                : back + QStringLiteral(", but its files could not be compared with how they were");
    return lastStop == LastStop::asSentence ? Sentences::ended(uncomparedText) : uncomparedText + QLatin1Char('.');
}
