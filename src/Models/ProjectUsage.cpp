/*
 * Groups worktrees into one project per repository and derives each project's totals from its
 * worktrees on every call. rollUp keys the groups by standardized repository root, orders the
 * worktrees inside each group, and then orders the projects by total size and name. The
 * reclaimable and attention totals sort worktrees by the disposition of their safety verdict.
 */
#include "Models/ProjectUsage.h"

#include "Shared/Foundation/StandardizedPath.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>

QString ProjectUsage::id() const
{
    return StandardizedPath::of(repositoryRoot);
}

int ProjectUsage::linkedWorktreeCount() const
{
    // Only the main worktree is left out, so a project that holds just its main worktree counts
    // zero.
    return static_cast<int>(std::ranges::count_if(worktrees, [](const Worktree& worktree) { return !worktree.isMain; }));
}

qint64 ProjectUsage::totalBytes() const
{
    qint64 total = 0;
    for (const Worktree& worktree : worktrees)
        total += worktree.sizeBytes;
    return total;
}

qint64 ProjectUsage::reclaimableBytes() const
{
    qint64 total = 0;
    for (const Worktree& worktree : worktrees) {
        // Main and pinned worktrees add nothing, even when their verdict would count.
        if (worktree.isMain || worktree.isPinned)
            continue;
        const SafetyDisposition kind = disposition(worktree.safety);
        // Only the two dispositions that need no preservation count; every other disposition adds
        // nothing.
        if (kind == SafetyDisposition::safeToClean || kind == SafetyDisposition::preservedRemotely)
            total += worktree.sizeBytes;
    }
    return total;
}

int ProjectUsage::needsAttentionCount() const
{
    return static_cast<int>(std::ranges::count_if(worktrees, [](const Worktree& worktree) {
        const SafetyDisposition kind = disposition(worktree.safety);
        // Unlike reclaimableBytes, this also counts main and pinned worktrees.
        return kind == SafetyDisposition::preserveFirst || kind == SafetyDisposition::needsReview;
    }));
}

QList<ProjectUsage> ProjectUsage::rollUp(const QList<Worktree>& worktrees)
{
    // Groups in the order their first worktree appears, so ties keep a predictable order.
    QList<ProjectUsage> projects;
    // Maps a standardized root to its project's index in projects. Roots that standardize alike
    // join one group, which keeps the unstandardized root and the name of its first worktree.
    QHash<QString, qsizetype> groupOf;
    for (const Worktree& worktree : worktrees) {
        const QString key = StandardizedPath::of(worktree.repositoryRoot);
        const auto found = groupOf.constFind(key);
        if (found != groupOf.constEnd()) {
            projects[*found].worktrees.append(worktree);
            continue;
        }
        groupOf.insert(key, projects.size());
        projects.append({worktree.repositoryRoot, worktree.repositoryName, {worktree}});
    }

    for (ProjectUsage& project : projects)
        std::ranges::stable_sort(project.worktrees, [](const Worktree& left, const Worktree& right) {
            // Puts the main worktree first and the rest largest first; stable_sort keeps input
            // order for equal sizes. For example, sizes 3 and 9 plus a main of 1 give main, 9, 3.
            if (left.isMain != right.isMain)
                return left.isMain;
            return left.sizeBytes > right.sizeBytes;
        });

    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Each total is computed once here rather than in every comparison, and the project is moved
    // into the pair.
    QList<std::pair<qint64, ProjectUsage>> sized;
    sized.reserve(projects.size());
    for (ProjectUsage& project : projects)
        sized.append({project.totalBytes(), std::move(project)});
    std::ranges::stable_sort(sized, [&collator](const auto& left, const auto& right) {
        if (left.first != right.first)
            return left.first > right.first;
        // Equal totals compare names in the user's locale, ignoring case. When the names are equal
        // too, stable_sort keeps first-appearance order.
        return collator.compare(left.second.name, right.second.name) < 0;
    });

    QList<ProjectUsage> sorted;
    sorted.reserve(sized.size());
    for (auto& [total, project] : sized)
        sorted.append(std::move(project));
    return sorted;
}
