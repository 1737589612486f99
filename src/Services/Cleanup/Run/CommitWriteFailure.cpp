// Cleanup run: reads git's words for a write that failed, and says what could not be written.
#include "Services/Cleanup/Run/CommitWriteFailure.h"

#include "Shared/Formatting/Sentences.h"

#include <QStringList>

namespace {

// Git's lines as one sentence.
QString gitSaid(const QString& errorOutput)
{
    QStringList lines = errorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return QStringLiteral("Git said: ") + lines.join(QLatin1Char(' '));
}

} // namespace

std::optional<QString> CommitWriteFailure::text(const QString& errorOutput)
{
    // Each line from its start.
    const QString lowered = QLatin1Char('\n') + errorOutput.toLower();
    const auto says = [&](const char* words) { return lowered.contains(QLatin1String(words)); };
    // Git's own words for a write it gave up on. A hook that refused the commit is followed by none
    // of them, whatever it printed of a full disk or a denied permission of its own.
    if (!says("failed to write commit object") && !says("unable to write") && !says("error building trees")
        && !says("out of diskspace") && !says("insufficient permission for adding an object")
        && !says("unable to create temporary") && !says("\nerror: unable to create") && !says("\nfatal: unable to create"))
        return std::nullopt;
    // Git's own words for a write that found no room: "Out of diskspace" (an index or lock file).
    if (says("no space left on device") || says("out of diskspace") || says("disk quota exceeded"))
        return Sentences::joined({QStringLiteral("The disk that holds the repository is full (or this user's quota on it is "
                                                 "used up), so git could not write the preservation commit"),
                                  gitSaid(errorOutput), QStringLiteral("Free some space on it, then clean again")});
    // Git's words for an object it may not add: "insufficient permission for adding an object to
    // repository database <folder>".
    if (says("insufficient permission") || (says("objects") && says("permission denied")))
        return Sentences::joined({QStringLiteral("Git could not write to the repository's object folder: this user lacks "
                                                 "write permission on it or on a folder in it (as a git command run with "
                                                 "sudo leaves them), so the preservation commit was not made"),
                                  gitSaid(errorOutput),
                                  QStringLiteral("Make the folders of the repository's .git/objects owned by and writable "
                                                 "for your user, then clean again")});
    // Git's own line ("fatal: Unable to create '<file>.lock': File exists.", "error: unable to create
    // temporary file: ..."), not a hook's words.
    if (says("\nerror: unable to create") || says("\nfatal: unable to create"))
        return Sentences::joined({QStringLiteral("Git could not create a file it needs in the repository, so the "
                                                 "preservation commit was not made"),
                                  gitSaid(errorOutput)});
    return std::nullopt;
}
