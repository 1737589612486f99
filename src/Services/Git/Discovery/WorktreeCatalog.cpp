// Git discovery: groups folders by common directory, lists and inspects them on threads, sorts.
#include "Services/Git/Discovery/WorktreeCatalog.h"

#include "Services/Git/GitHubDefaultRepository.h"
#include "Services/Git/GitHubRemoteHost.h"
#include "Services/Git/Inspection/WorktreeSafetyClassifier.h"
#include "Services/Git/SshHostName.h"
#include "Services/GitHub/BranchPullRequests.h"
#include "Shared/Foundation/ParallelWork.h"
#include "Shared/Foundation/StandardizedPath.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <ranges>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

Failure cutList(const QString& branch)
{
    return PlatformError{PlatformError::Domain::Other, 0,
                         QStringLiteral("gh's list of the pull requests of branches named ") + branch
                             + QStringLiteral(" was cut at its limit and may leave out this branch's own.")};
}

constexpr Seconds RevParseTimeout = 20s;

// Names compare by code point after canonical composition: case-sensitive and the same in every
// language, so the order never changes with the user's settings.
std::vector<char32_t> nameKey(const QString& name)
{
    const QList<uint> codePoints = name.normalized(QString::NormalizationForm_C).toUcs4();
    return {codePoints.cbegin(), codePoints.cend()};
}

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
        return left.second.sizeBytes > right.second.sizeBytes;
    });
    worktrees.clear();
    for (auto& [key, worktree] : keyed)
        worktrees.append(std::move(worktree));
}

// Runs tasks on up to `threads` threads (the calling one among them) until none is left. A task
// may add tasks; those run before the ones waiting (in the order added), so with one thread the
// work runs in the order a plain loop over the first tasks and what they add would run it.
class OrderedWork {
public:
    using Task = std::function<void()>;

    explicit OrderedWork(std::vector<Task> tasks) : m_waiting(std::make_move_iterator(tasks.begin()), std::make_move_iterator(tasks.end())) {}

    void addFirst(std::vector<Task> tasks)
    {
        {
            std::lock_guard lock(m_mutex);
            m_waiting.insert(m_waiting.begin(), std::make_move_iterator(tasks.begin()), std::make_move_iterator(tasks.end()));
        }
        m_changed.notify_all();
    }

    void run(std::size_t threads)
    {
        std::vector<std::jthread> helpers;
        for (std::size_t helper = 1; helper < threads; ++helper)
            helpers.emplace_back([this] { drain(); });
        drain();
    }

private:
    void drain()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_waiting.empty() || m_running == 0; });
            if (m_waiting.empty())
                return;
            Task task = std::move(m_waiting.front());
            m_waiting.pop_front();
            ++m_running;
            lock.unlock();
            task();
            lock.lock();
            --m_running;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_waiting;
    std::size_t m_running = 0;
};

} // namespace

WorktreeCatalog::WorktreeCatalog(std::shared_ptr<const RepositoryDiscovering> discovery,
                                 std::shared_ptr<const WorktreeInspecting> inspector, GitCommandRunner git)
    : m_discovery(std::move(discovery)), m_inspector(std::move(inspector)), m_git(std::move(git))
{
}

QList<Worktree> WorktreeCatalog::refresh(const QStringList& roots, const RefreshOptions& options,
                                         std::stop_token stop) const
{
    const QStringList folders = m_discovery->discoverRepositories(roots, options.maxDepth, stop);

    // One repository per common directory, in the order its first folder was found. The
    // rev-parse queries are not cancelled: they are short, and a stop is honoured right after.
    QList<QString> repositoryRoots;
    QSet<QString> commonDirectories;
    for (const QString& folder : folders) {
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
        repositoryRoots.append(topLevel.value_or(folder));
    }

    WorktreeInspectionOptions inspection;
    inspection.includeSize = options.includeSizes;
    inspection.includeIgnoredEntries = true;
    inspection.pinnedPaths = options.pinnedPaths;

    // Each repository is listed and what its worktrees share asked; then its worktrees are
    // inspected, side by side with each other and with the next repositories' listings. Every
    // result has its place, so the list comes out as one inspection after another would make it.
    struct Repository {
        QList<GitWorktreeEntry> entries;
        QString inspectionRoot;
        std::shared_ptr<const SharedRepositoryFacts> shared;
        std::vector<std::optional<Worktree>> inspected;
    };
    std::vector<Repository> repositories(static_cast<std::size_t>(repositoryRoots.size()));
    std::vector<OrderedWork::Task> listings;
    std::optional<OrderedWork> work;
    for (std::size_t index = 0; index < repositories.size(); ++index) {
        listings.emplace_back([&, index] {
            if (stop.stop_requested())
                return;
            Repository& repository = repositories[index];
            // at(), never operator[]: a non-const QList access may detach, which threads must not race on.
            const QString& repositoryRoot = repositoryRoots.at(static_cast<qsizetype>(index));
            const auto entries = m_inspector->listWorktrees(repositoryRoot, stop);
            if (!entries)
                return;
            // Every worktree names the main worktree as its repository root, also when the
            // folder found was a linked worktree.
            const auto main = std::ranges::find_if(*entries, &GitWorktreeEntry::isMain);
            repository.inspectionRoot = main != entries->end() ? main->path : repositoryRoot;
            repository.entries = *entries;
            repository.inspected.resize(static_cast<std::size_t>(entries->size()));
            repository.shared = m_inspector->shareRepository(repository.entries, stop);
            std::vector<OrderedWork::Task> inspections;
            for (std::size_t entry = 0; entry < repository.inspected.size(); ++entry) {
                inspections.emplace_back([&, &repository = repository, entry] {
                    if (stop.stop_requested())
                        return;
                    Worktree worktree = m_inspector->inspectInRepository(repository.entries.at(static_cast<qsizetype>(entry)),
                                                                         repository.inspectionRoot, inspection,
                                                                         repository.shared.get(), stop);
                    // A stop during the inspection ended its queries early: its facts are not to
                    // be trusted, so it is left out like the worktrees not reached.
                    if (stop.stop_requested())
                        return;
                    repository.inspected[entry] = std::move(worktree);
                });
            }
            work->addFirst(std::move(inspections));
        });
    }
    work.emplace(std::move(listings));
    work->run(options.maxParallelInspections > 0 ? static_cast<std::size_t>(options.maxParallelInspections)
                                                 : parallelWorkThreads());

    QList<Worktree> worktrees;
    // A folder two repositories list (one's worktree deleted by hand and the other's made at its
    // path) shows once: as the worktree whose .git file and admin folder point at each other,
    // which is the record read without an inspection error.
    QHash<QString, qsizetype> byPath;
    for (Repository& repository : repositories) {
        for (std::optional<Worktree>& worktree : repository.inspected) {
            if (!worktree)
                continue;
            const QString id = worktree->id();
            const auto seen = byPath.constFind(id);
            if (seen == byPath.cend()) {
                byPath.insert(id, worktrees.size());
                worktrees.append(std::move(*worktree));
            } else if (worktrees[*seen].inspectionError && !worktree->inspectionError) {
                worktrees[*seen] = std::move(*worktree);
            }
        }
    }
    sortWorktrees(worktrees);
    return worktrees;
}

QList<Worktree> WorktreeCatalog::refresh(const QStringList& roots) const
{
    return refresh(roots, RefreshOptions{});
}

QList<Worktree> WorktreeCatalog::attachPullRequests(const QList<Worktree>& worktrees, GitHubServicing& github) const
{
    return checkPullRequests(worktrees, github).worktrees;
}

WorktreeCatalog::PullRequestCheck WorktreeCatalog::checkPullRequests(const QList<Worktree>& worktrees,
                                                                     GitHubServicing& github) const
{
    // gh's hosts, asked once, and only where a worktree's remotes are on different hosts.
    std::optional<QStringList> signedIn;
    const auto knownHosts = [&] {
        if (!signedIn)
            signedIn = github.status().authenticatedHosts;
        return *signedIn;
    };
    PullRequestCheck check;
    QList<Worktree>& result = check.worktrees;
    result.reserve(worktrees.size());
    for (const Worktree& worktree : worktrees) {
        if (worktree.isMain || worktree.isBare || !worktree.branch || worktree.remotes.isEmpty()) {
            result.append(worktree);
            continue;
        }
        // The repository gh takes for the folder, as the draft of a cleanup does; where git cannot
        // tell gh's marks, the remotes' order alone.
        const auto marks = GitHubDefaultRepository::read(m_git, worktree.path);
        const auto choice = marks.value_or(GitHubDefaultRepository{}).choiceAmong(worktree.remotes, knownHosts);
        const auto remote = std::ranges::find_if(worktree.remotes, [&](const GitRemote& candidate) {
            return choice && candidate.name == choice->remote;
        });
        if (remote == worktree.remotes.end() || !remote->isGitHub()) {
            result.append(worktree);
            continue;
        }

        // Only a pull request from the repository the branch is pushed to is the branch's own.
        BranchPullRequests::PushedTo pushedTo;
        if (const auto& pushRemote = worktree.tracking.pushRemoteName) {
            pushedTo.owner = GitHubDefaultRepository::pushedOwner(worktree.remotes, *pushRemote);
            pushedTo.askedRepository = GitHubDefaultRepository::pushesTo(worktree.remotes, *pushRemote, *choice);
        }
        // gh is told the host the repository is on, an ssh alias's as ssh takes it, as the draft's questions are.
        const auto host = GitHubRemoteHost::toldHostOf(
            GitHubDefaultRepository::addressOf(worktree.remotes, *choice).value_or(remote->pushURL), knownHosts,
            [this](const QString& named) {
                return m_git.runner() ? SshHostName::resolved(*m_git.runner(), named) : std::nullopt;
            });
        const auto listed =
            BranchPullRequests::own(github, *worktree.branch, pushedTo, worktree.path, host, choice->repository);
        // Not known to have none, nor known to have only those listed: what the worktree showed stays.
        if (!listed || listed->cut) {
            check.unanswered.append({worktree.id(), listed ? cutList(*worktree.branch) : listed.error()});
            result.append(worktree);
            continue;
        }
        Worktree updated = worktree;
        updated.pullRequest = BranchPullRequests::chosen(listed->pullRequests);
        updated.safety = WorktreeSafetyClassifier::classify(updated);
        result.append(std::move(updated));
    }
    return check;
}
