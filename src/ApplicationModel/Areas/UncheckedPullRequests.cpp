/*
 * Builds the sentence shown when pull requests could not be checked: a counted opening, then each
 * distinct reason once, joined by Sentences::joined.
 */
#include "ApplicationModel/Areas/UncheckedPullRequests.h"

#include "Shared/Formatting/Sentences.h"

#include <QStringList>

namespace {

// gh's words where it ran and refused; otherwise what the program met.
QString reason(const Failure& failure)
{
    const auto* refused = failure.as<TallowmereError::CommandFailed>();
    // A negative exit code or a message that is empty after simplifying falls back to the
    // failure's description. Example: exit 1 with "  not found\n" gives "gh said: not found".
    const QString said = refused && refused->exitCode >= 0 ? refused->message.simplified() : QString();
    return said.isEmpty() ? failure.description() : QStringLiteral("gh said: ") + said;
}

} // namespace

QString UncheckedPullRequests::sentence(const QList<Failure>& failures)
{
    if (failures.isEmpty())
        return {};
    const QString counted = failures.size() == 1
        ? QStringLiteral("Pull requests could not be checked for 1 worktree, which shows what it showed before")
        : QStringLiteral("Pull requests could not be checked for %1 worktrees, which show what they showed before")
              .arg(failures.size());
    QStringList pieces{counted};
    for (const Failure& failure : failures) {
        const QString why = reason(failure);
        // Reasons are compared as whole text, so several worktrees refused with the same words add
        // one piece.
        if (!pieces.contains(why))
            pieces.append(why);
    }
    return Sentences::joined(pieces);
}
