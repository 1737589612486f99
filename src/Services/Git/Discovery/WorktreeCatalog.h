// Git discovery: the catalog: every worktree beneath the watched folders, inspected and sorted.
#pragma once

#include "Models/Worktree.h"
#include "Services/Git/Discovery/RepositoryDiscovering.h"
#include "Services/Git/GitCommandRunner.h"
#include "Services/Git/Inspection/WorktreeInspecting.h"
#include "Services/GitHub/GitHubServicing.h"
#include "Shared/Errors/Failure.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <stop_token>

// Turns the watched folders into the inspected, sorted list of every worktree of every repository
// beneath them. Folders that share one Git common directory (a main worktree and its linked
// worktrees) make one repository, which is listed and inspected once, wherever its worktrees lie.
//
// Holds nothing but its collaborators, so calls from any thread may overlap. Within one call the
// repositories' listings and the worktrees' inspections run side by side on threads of the
// call's own (`RefreshOptions::maxParallelInspections`); what the worktrees of one repository
// share is asked once, right after its listing. A refresh reports no errors: what cannot be read
// is left out, and problems of one worktree are recorded in that worktree. A check of pull
// requests names the worktrees gh could not be asked about.
class WorktreeCatalog {
public:
    struct RefreshOptions {
        // Measure each worktree during inspection; the application sizes in a pass of its own.
        bool includeSizes = true;
        // Standardized worktree paths the user pinned.
        QSet<QString> pinnedPaths;
        // How far below a watched folder repositories are looked for.
        int maxDepth = 4;
        // How many listings and inspections run side by side; 0: one per core, at most 8.
        int maxParallelInspections = 0;
    };

    WorktreeCatalog(std::shared_ptr<const RepositoryDiscovering> discovery,
                    std::shared_ptr<const WorktreeInspecting> inspector, GitCommandRunner git);

    // Every worktree of the repositories beneath `roots`, each path once, sorted by repository name (plain code
    // point order), the main worktree first, then the largest first: the same list, in the same
    // order, whatever the number of threads. A requested stop is looked for before each
    // repository's listing and each inspection, and after each inspection; the worktrees whose
    // inspection had ended by then are returned, sorted.
    QList<Worktree> refresh(const QStringList& roots, const RefreshOptions& options, std::stop_token stop = {}) const;
    // With the default options.
    QList<Worktree> refresh(const QStringList& roots) const;

    // A worktree gh could not be asked about, and why.
    struct UnansweredLookup {
        QString worktreeID;
        Failure failure;
    };
    struct PullRequestCheck {
        QList<Worktree> worktrees;
        // In the list's order.
        QList<UnansweredLookup> unanswered;
    };

    // The same worktrees in the same order; each linked worktree on a branch gets its pull request
    // and its safety classified again, where the repository gh takes for it (`GitHubDefaultRepository`)
    // is on GitHub: that repository is asked, and of the pull requests of the branch's name only
    // one from the repository the branch is pushed to counts (`BranchPullRequests::own`). A lookup
    // gh could not answer (no network, an error of the host's, a sign-in gh no longer has), or a
    // list cut at its limit without the branch's own being told, tells nothing: that worktree
    // keeps the pull request and safety it had, and is named among the unanswered with the reason.
    PullRequestCheck checkPullRequests(const QList<Worktree>& worktrees, GitHubServicing& github) const;
    // The worktrees of checkPullRequests alone.
    QList<Worktree> attachPullRequests(const QList<Worktree>& worktrees, GitHubServicing& github) const;

    const std::shared_ptr<const RepositoryDiscovering>& discovery() const { return m_discovery; }
    const std::shared_ptr<const WorktreeInspecting>& inspector() const { return m_inspector; }

private:
    std::shared_ptr<const RepositoryDiscovering> m_discovery;
    std::shared_ptr<const WorktreeInspecting> m_inspector;
    GitCommandRunner m_git;
};
