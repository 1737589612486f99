/*
 * Builds the list of worktrees shown for a set of search roots. It finds repository folders
 * through the discovery service and keeps one repository per git common directory. For each
 * repository it lists the worktrees and inspects each one, then sorts the whole list by repository
 * name. A stop request is checked between repositories and between worktrees. attachPullRequests
 * is a separate later pass over an existing list that adds pull requests and recomputes safety.
 */
#include "Services/Git/WorktreeCatalog.h"

#include "Services/Git/WorktreeSafetyClassifier.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <algorithm>
#include <chrono>
#include <ranges>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Applies to each rev-parse call on its own; a folder that takes longer is dropped from the
// catalogue.
constexpr Seconds RevParseTimeout = 20s;

// Names compare by code point after canonical composition: case-sensitive and the same in every
// language, so the order never changes with the user's settings.
std::vector<char32_t> nameKey(const QString& name)
{
    // Composing first makes a precomposed "é" and "e" plus a combining accent give the same key.
    // Comparing raw code points puts "Zeta" before "alpha".
    const QList<uint> codePoints = name.normalized(QString::NormalizationForm_C).toUcs4();
    return {codePoints.cbegin(), codePoints.cend()};
}

// Each key is computed once, not on every comparison, and the worktrees are moved out and back in.
// Order: name key ascending, then the main worktree before linked ones, then the larger size
// first. The sort is stable, so full ties keep the order they were found in.
void sortWorktrees(QList<Worktree>& worktrees)
{
    std::vector<std::pair<std::vector<char32_t>, Worktree>> keyed;
    keyed.reserve(static_cast<std::size_t>(worktrees.size()));
    for (Worktree& worktree : worktrees)
        keyed.emplace_back(nameKey(worktree.repositoryName), std::move(worktree));
    std::ranges::stable_sort(keyed, [](const auto& left, const auto& right) {
        if (left.first != right.first)
            return left.first < right.first;
        if (left.second.isMain != right.second.isMain)
            return left.second.isMain;
        // Equal sizes, for example when sizes were not gathered and all carry the same value, keep
        // the earlier order.
        return left.second.sizeBytes > right.second.sizeBytes;
    });
    worktrees.clear();
    for (auto& [key, worktree] : keyed)
        worktrees.append(std::move(worktree));
}

} // namespace

WorktreeCatalog::WorktreeCatalog(std::shared_ptr<const RepositoryDiscovering> discovery,
                                 std::shared_ptr<const WorktreeInspecting> inspector, GitCommandRunner git)
    : m_discovery(std::move(discovery)), m_inspector(std::move(inspector)), m_git(std::move(git))
{
}

QList<Worktree> WorktreeCatalog::refresh(const QStringList& roots, const RefreshOptions& options,
                                         std::stop_token stop) const
{
    // The discovery step already removes duplicate folders across roots and stops between roots on
    // request.
    const QStringList folders = m_discovery->discoverRepositories(roots, options.maxDepth, stop);

    // One repository per common directory, in the order its first folder was found. The
    // rev-parse queries are not cancelled: they are short, and a stop is honoured right after.
    QList<QString> repositoryRoots;
    QSet<QString> commonDirectories;
    for (const QString& folder : folders) {
        // Linked worktrees share their main worktree's common directory, so a main folder and its
        // linked worktrees found separately become one repository. A folder where rev-parse fails
        // is skipped.
        const auto commonDirectory = m_git.optionalString(
            {QStringLiteral("rev-parse"), QStringLiteral("--path-format=absolute"), QStringLiteral("--git-common-dir")},
            folder, RevParseTimeout);
        if (!commonDirectory)
            continue;
        const QString key = StandardizedPath::of(*commonDirectory);
        if (commonDirectories.contains(key))
            continue;
        commonDirectories.insert(key);
        const auto topLevel = m_git.optionalString({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")},
                                                   folder, RevParseTimeout);
        // Falls back to the found folder itself when --show-toplevel gives nothing.
        repositoryRoots.append(topLevel.value_or(folder));
    }

    WorktreeInspectionOptions inspection;
    inspection.includeSize = options.includeSizes;
    inspection.includeIgnoredEntries = true;
    inspection.pinnedPaths = options.pinnedPaths;

    QList<Worktree> worktrees;
    for (const QString& repositoryRoot : repositoryRoots) {
        if (stop.stop_requested())
            break;
        const auto entries = m_inspector->listWorktrees(repositoryRoot, stop);
        // A repository whose worktree list cannot be read is left out entirely, and the others go
        // on.
        if (!entries)
            continue;
        // Every worktree names the main worktree as its repository root, also when the folder
        // found was a linked worktree.
        const auto main = std::ranges::find_if(*entries, &GitWorktreeEntry::isMain);
        const QString inspectionRoot = main != entries->end() ? main->path : repositoryRoot;
        for (const GitWorktreeEntry& entry : *entries) {
            if (stop.stop_requested())
                break;
            Worktree worktree = m_inspector->inspect(entry, inspectionRoot, inspection, stop);
            // A stop during the inspection ended its queries early: its facts are not to be
            // trusted, so it is left out like the worktrees not reached.
            if (stop.stop_requested())
                break;
            worktrees.append(std::move(worktree));
        }
    }

    sortWorktrees(worktrees);
    return worktrees;
}

QList<Worktree> WorktreeCatalog::refresh(const QStringList& roots) const
{
    return refresh(roots, RefreshOptions{});
}

// Returns a new list in the same order, with the input unchanged. Main, bare and detached
// worktrees, and any without remotes, pass through as they are. Otherwise the remote is the one
// the branch tracks, else the first listed. Only a GitHub remote is asked about the branch.
QList<Worktree> WorktreeCatalog::attachPullRequests(const QList<Worktree>& worktrees, GitHubServicing& github) const
{
    QList<Worktree> result;
    result.reserve(worktrees.size());
    for (const Worktree& worktree : worktrees) {
        if (worktree.isMain || worktree.isBare || !worktree.branch || worktree.remotes.isEmpty()) {
            result.append(worktree);
            continue;
        }
        auto remote = std::ranges::find_if(worktree.remotes, [&worktree](const GitRemote& candidate) {
            return worktree.tracking.remoteName && candidate.name == *worktree.tracking.remoteName;
        });
        if (remote == worktree.remotes.end())
            remote = worktree.remotes.begin();
        if (!remote->isGitHub()) {
            result.append(worktree);
            continue;
        }

        Worktree updated = worktree;
        const auto lookup = github.findPullRequest(*worktree.branch, worktree.path, remote->host());
        // A failed lookup leaves the copy with no pull request, even if it had one before.
        updated.pullRequest = lookup ? *lookup : std::nullopt;
        // Safety is classified again because the pull request is one of the facts it is judged
        // from.
        updated.safety = WorktreeSafetyClassifier::classify(updated);
        result.append(std::move(updated));
    }
    return result;
}
