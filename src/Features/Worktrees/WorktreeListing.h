#pragma once

#include "Models/ProjectUsage.h"
#include "Models/SafetyDisposition.h"
#include "Models/Worktree.h"

#include <QList>
#include <QString>

#include <optional>

// What the worktrees screen lists: the model's worktrees narrowed by a disposition filter and a
// search text, then grouped by project or by disposition. Pure functions of their arguments, run
// again on every change of the list, the filter or the search.
namespace WorktreeListing {

// Whether `search` is empty or occurs, ignoring case in the user's locale, in the repository name,
// the displayed branch or the path as stored. The text is used as typed: spaces count.
bool matchesSearch(const Worktree& worktree, const QString& search);

// The worktrees that pass the filter (absent: all) and the search, in their given order.
QList<Worktree> filtered(const QList<Worktree>& worktrees, std::optional<SafetyDisposition> filter, const QString& search);

struct DispositionGroup {
    SafetyDisposition disposition = SafetyDisposition::safeToClean;
    // Largest first; equal sizes keep their order in the input.
    QList<Worktree> items;

    bool operator==(const DispositionGroup&) const = default;
};

// One group per disposition present, ordered by the disposition's rank.
QList<DispositionGroup> groupedByDisposition(const QList<Worktree>& worktrees);

// One group per repository, as the project roll-up orders them.
inline QList<ProjectUsage> groupedByProject(const QList<Worktree>& worktrees)
{
    return ProjectUsage::rollUp(worktrees);
}

} // namespace WorktreeListing
