/*
 * Narrows and groups the worktree list for the worktrees screen. filtered applies the disposition
 * filter, then the search, keeping input order. groupedByDisposition buckets what is left, orders
 * each bucket by size and the buckets by rank, so the same input always gives the same output.
 */
#include "Features/Worktrees/WorktreeListing.h"

#include <QLocale>

#include <algorithm>

bool WorktreeListing::matchesSearch(const Worktree& worktree, const QString& search)
{
    if (search.isEmpty())
        return true;
    // The default-constructed QLocale, used for both sides so the comparison ignores case
    // consistently.
    const QLocale locale;
    // Lowered once, outside the loop.
    const QString needle = locale.toLower(search);
    // A match in any of the three texts is enough.
    for (const QString& text : {worktree.repositoryName, worktree.displayBranch(), worktree.path}) {
        if (locale.toLower(text).contains(needle))
            return true;
    }
    return false;
}

QList<Worktree> WorktreeListing::filtered(const QList<Worktree>& worktrees, std::optional<SafetyDisposition> filter,
                                          const QString& search)
{
    QList<Worktree> kept;
    for (const Worktree& worktree : worktrees) {
        // An absent filter lets every worktree through to the search.
        if (filter && disposition(worktree.safety) != *filter)
            continue;
        if (matchesSearch(worktree, search))
            kept.append(worktree);
    }
    return kept;
}

QList<WorktreeListing::DispositionGroup> WorktreeListing::groupedByDisposition(const QList<Worktree>& worktrees)
{
    QList<DispositionGroup> groups;
    for (const Worktree& worktree : worktrees) {
        const SafetyDisposition kind = disposition(worktree.safety);
        // A linear search over at most one group per disposition present.
        auto group = std::ranges::find(groups, kind, &DispositionGroup::disposition);
        if (group == groups.end())
            groups.append({kind, {worktree}});
        else
            group->items.append(worktree);
    }
    for (DispositionGroup& group : groups)
        std::ranges::stable_sort(group.items, std::greater{}, &Worktree::sizeBytes);
    // Groups are ordered by ascending sortRank of their disposition.
    std::ranges::sort(groups, {}, [](const DispositionGroup& group) { return sortRank(group.disposition); });
    return groups;
}
