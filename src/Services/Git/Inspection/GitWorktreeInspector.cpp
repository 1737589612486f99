// Git inspection: checks the folder, then gathers status, index, remotes, ignored files and size.
#include "Services/Git/Inspection/GitWorktreeInspector.h"

#include "Services/FileSystem/MountTable.h"
#include "Services/Git/GitPorcelainParser.h"
#include "Services/Git/Index/HiddenIndexChanges.h"
#include "Services/Git/Index/WorktreeIndexEntries.h"
#include "Services/Git/Inspection/GitRemoteTrackingReader.h"
#include "Services/Git/Inspection/PushRemoteSettings.h"
#include "Services/Git/Inspection/IgnoredEntryGatherer.h"
#include "Services/Git/Inspection/NestedRepositoryHoldings.h"
#include "Services/Git/Inspection/OwnFilterFiles.h"
#include "Services/Git/Inspection/ReadOnlyGitQueries.h"
#include "Services/Git/Inspection/SharedRepositoryFacts.h"
#include "Services/Git/Inspection/WorktreeSafetyClassifier.h"
#include "Services/Git/WorktreeIdentity.h"
#include "Services/Git/WorktreeRevParse.h"
#include "Shared/Foundation/FileIdentity.h"
#include "Shared/Foundation/FilePath.h"
#include "Shared/Foundation/PathBytes.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Shared/Logging/Log.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

constexpr auto ListingTimeout = 30s;
constexpr auto StatusTimeout = 60s;
constexpr auto QueryTimeout = 20s;

// Named by their exact bytes: a worktree's folder need not be named in UTF-8.
bool folderExists(const QString& path)
{
    struct stat status {};
    return ::stat(PathBytes::encode(path).constData(), &status) == 0;
}

// Anything at `path`, a dangling link included.
bool somethingAt(const QString& path)
{
    return FileIdentity::of(path).has_value();
}

QString lastPathComponent(const QString& path)
{
    const QString standardized = StandardizedPath::of(path);
    const qsizetype slash = standardized.lastIndexOf(QLatin1Char('/'));
    return slash < 0 || standardized.size() == 1 ? standardized : standardized.mid(slash + 1);
}

// The record as far as the listed entry alone tells it.
Worktree initialRecord(const GitWorktreeEntry& entry, const QString& repositoryRoot,
                       const WorktreeInspectionOptions& options)
{
    Worktree worktree;
    worktree.path = entry.path;
    worktree.repositoryRoot = repositoryRoot;
    worktree.gitCommonDir = FilePath::appending(repositoryRoot, QStringLiteral(".git"));
    worktree.repositoryName = lastPathComponent(repositoryRoot);
    worktree.isMain = entry.isMain;
    worktree.isBare = entry.isBare;
    worktree.isLocked = entry.isLocked;
    worktree.lockReason = entry.lockReason;
    worktree.isPrunable = entry.isPrunable;
    worktree.prunableReason = entry.prunableReason;
    worktree.branch = entry.branch;
    worktree.isDetached = entry.isDetached;
    worktree.headSHA = entry.head;
    worktree.sizeBytes = 0;
    worktree.sizeIsEstimated = true;
    worktree.source = worktreeSourceForPath(entry.path);
    worktree.isPinned = options.pinnedPaths.contains(StandardizedPath::of(entry.path));
    worktree.safety = WorktreeSafety::manualReview;
    return worktree;
}

// Where git's own removal refuses for submodules: a "modules" folder in the worktree's Git
// directory (kept when a submodule is de-initialised), or a gitlink whose folder holds a ".git".
bool submodulesEverInitialized(const QString& folder, const std::optional<QString>& gitDirectory,
                               const QStringList& gitlinks)
{
    struct stat status {};
    if (gitDirectory
        && ::stat(PathBytes::encode(FilePath::appending(*gitDirectory, QStringLiteral("modules"))).constData(), &status) == 0
        && S_ISDIR(status.st_mode))
        return true;
    return std::ranges::any_of(gitlinks, [&folder](const QString& gitlink) {
        return somethingAt(FilePath::appending(FilePath::appending(folder, gitlink), QStringLiteral(".git")));
    });
}

} // namespace

GitWorktreeInspector::GitWorktreeInspector(GitCommandRunner git, std::shared_ptr<DirectoryScanning> scanner,
                                           std::shared_ptr<const ActivityDetecting> activityDetector)
    : m_git(std::move(git)), m_scanner(std::move(scanner)), m_activityDetector(std::move(activityDetector))
{
}

Result<QList<GitWorktreeEntry>> GitWorktreeInspector::listWorktrees(const QString& repositoryRoot,
                                                                   std::stop_token stop) const
{
    const auto listing =
        m_git.runChecked({QStringLiteral("worktree"), QStringLiteral("list"), QStringLiteral("--porcelain"), QStringLiteral("-z")},
                         repositoryRoot, ListingTimeout, false, std::move(stop));
    if (!listing)
        return std::unexpected(listing.error());
    return GitPorcelainParser::parseWorktreeList(listing->standardOutput);
}

Worktree GitWorktreeInspector::inspect(const GitWorktreeEntry& entry, const QString& repositoryRoot,
                                       const WorktreeInspectionOptions& options, std::stop_token stop) const
{
    return inspectInRepository(entry, repositoryRoot, options, nullptr, std::move(stop));
}

std::shared_ptr<const SharedRepositoryFacts> GitWorktreeInspector::shareRepository(const QList<GitWorktreeEntry>& entries,
                                                                                   std::stop_token stop) const
{
    return SharedRepositoryFacts::ask(m_git, entries, std::move(stop));
}

Worktree GitWorktreeInspector::inspectInRepository(const GitWorktreeEntry& entry, const QString& repositoryRoot,
                                                   const WorktreeInspectionOptions& options,
                                                   const SharedRepositoryFacts* shared, std::stop_token stop) const
{
    Worktree worktree = initialRecord(entry, repositoryRoot, options);
    const QString& folder = entry.path;
    std::optional<GitCommandRunner> git;
    const auto query = [&](const QStringList& arguments) {
        return git->optionalString(arguments, folder, QueryTimeout, stop);
    };

    // A prunable entry whose folder is gone ends here too; a lock does not make it active.
    if (!folderExists(folder)) {
        worktree.inspectionError = QStringLiteral("The worktree path no longer exists.");
        worktree.safety = WorktreeSafety::inaccessible;
        return worktree;
    }
    if (entry.isBare) {
        worktree.safety = WorktreeSafety::bareRepository;
        return worktree;
    }
    // A folder that is not the worktree git lists here: every query run in it would answer for
    // another worktree (or the one enclosing it), and git refuses to remove it.
    if (const auto mismatch = WorktreeIdentity::mismatch(entry, repositoryRoot)) {
        worktree.inspectionError = *mismatch;
        worktree.safety = WorktreeSafety::inaccessible;
        return worktree;
    }

    // The repository under inspection is outside input: its own configuration must not make
    // a query start a program.
    const WorktreeRevParse* member = shared ? shared->member(folder) : nullptr;
    git = member ? shared->git().matchingCaseOf(folder) : ReadOnlyGitQueries::runner(m_git, folder, stop);
    // The worktree's own Git directory: a linked worktree's unfinished operation lives in its
    // private directory and does not show in the others.
    std::optional<QString> gitDir;
    std::optional<QString> headRef;
    if (const auto revParse = member ? std::optional(*member) : WorktreeRevParse::read(*git, folder, QueryTimeout, stop)) {
        worktree.gitCommonDir = absolutePath(revParse->commonDirectory, folder);
        gitDir = revParse->gitDirectory;
        if (!entry.head)
            worktree.headSHA = revParse->head;
        headRef = revParse->headRef;
    } else {
        if (const auto commonDir = query({QStringLiteral("rev-parse"), QStringLiteral("--git-common-dir")}))
            worktree.gitCommonDir = absolutePath(*commonDir, folder);
        gitDir = query({QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir")});
        if (!entry.head)
            worktree.headSHA = query({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    }
    if (gitDir)
        worktree.operationInProgress = operationInProgress(*gitDir);

    // What the status passes over: marked files it does not compare, and submodules, where it
    // starts git under their own configuration (the runner made for this worktree alone has
    // switched their filter drivers off already). An index git cannot read either ends the
    // inspection at the status, with the status's own error.
    std::optional<Result<WorktreeIndexEntries>> index;
    if (member) {
        index = WorktreeIndexEntries::read(*git, folder, gitDir, stop);
        if (*index)
            git = ReadOnlyGitQueries::withSubmoduleDriversOff(*git, folder, (*index)->gitlinks, stop);
    }

    const auto status = git->runChecked(
        {QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("-z"), QStringLiteral("--untracked-files=all"),
         options.includeIgnoredEntries ? QStringLiteral("--ignored=matching") : QStringLiteral("--ignored=no")},
        folder, StatusTimeout, false, stop);
    if (!status) {
        worktree.inspectionError = status.error().description();
        worktree.safety = WorktreeSafety::inaccessible;
        qCDebug(Log::git) << "inspection of" << folder << "ended at the status:" << *worktree.inspectionError;
        return worktree;
    }
    if (!index)
        index = WorktreeIndexEntries::read(*git, folder, gitDir, stop);
    // A worktree git never checked out: the deletions git sees are of files the user never had.
    worktree.status = GitPorcelainParser::parseStatus(status->standardOutput, *index && (*index)->noIndexFile
                                                                                  ? GitPorcelainParser::StatusIndex::neverWritten
                                                                                  : GitPorcelainParser::StatusIndex::written);
    worktree.status.isIncomplete = GitPorcelainParser::statusWarnsOfUnreadFolders(status->standardError);
    if (!*index) {
        worktree.inspectionError = index->error().description();
        worktree.safety = WorktreeSafety::inaccessible;
        return worktree;
    }
    worktree.status.hiddenChangedPaths = HiddenIndexChanges::find(folder, **index);
    // Read without the repository's own filters, a file under one that git read differs from what
    // the repository stores whether or not it changed. Where this cannot be told, git status's word
    // stands: changed.
    if (const auto filtered = OwnFilterFiles::find(*git, folder, gitDir, status->standardOutput, stop))
        filtered->applyTo(worktree.status);
    else
        qCDebug(Log::git) << "inspection of" << folder << "could not tell the files under its own filters:"
                          << filtered.error().description();
    worktree.submodulesInitialized = submodulesEverInitialized(folder, gitDir, (*index)->gitlinks);

    if (mayHaveSubmodules(folder, gitDir, status->standardOutput)) {
        if (const auto submodules =
                query({QStringLiteral("submodule"), QStringLiteral("status"), QStringLiteral("--recursive")}))
            worktree.submodulesDirty = GitPorcelainParser::submodulesNeedReview(*submodules);
    }

    if (member) {
        worktree.remotes = shared->remotes();
        worktree.tracking = shared->tracking(folder, worktree, member->headRef, stop);
        worktree.tracking.pushRemoteName = shared->pushRemote(worktree.branch, PushRemoteSettings::defaultRemote(worktree.remotes));
    } else {
        const GitRemoteTrackingReader remotes(*git, stop);
        worktree.remotes = remotes.listedRemotes(folder);
        worktree.tracking = remotes.listedTracking(folder, worktree, headRef);
        if (!worktree.remotes.isEmpty()) {
            // Without git's answer the fallback could be a project the user never pushes to.
            const auto settings = PushRemoteSettings::read(*git, folder, stop);
            if (!settings) {
                worktree.inspectionError = settings.error().description();
                worktree.safety = WorktreeSafety::inaccessible;
                return worktree;
            }
            worktree.tracking.pushRemoteName =
                settings->remoteFor(worktree.branch, PushRemoteSettings::defaultRemote(worktree.remotes));
        }
    }

    const IgnoredEntryGatherer gatherer(*m_scanner, stop);
    worktree.sensitiveUntrackedEntries = gatherer.sensitiveUntrackedEntries(folder, worktree.status.untrackedPaths);
    if (options.includeIgnoredEntries)
        worktree.ignoredEntries = gatherer.ignoredEntries(folder, worktree.status.ignoredPaths);
    gatherer.addLinkedTargets(folder, worktree.ignoredEntries, worktree.sensitiveUntrackedEntries, worktree.status.untrackedPaths);
    // A clone that holds nothing of its own (build output's dependencies, a tool's modules) goes
    // with the folder like any other copy.
    for (IgnoredEntry& entry : worktree.ignoredEntries) {
        if (entry.holdsRepository)
            entry.holdsRepository = NestedRepositoryHoldings::anyHeldBeneath(m_git, FilePath::appending(folder, entry.relativePath), stop);
    }
    worktree.mountPoints = MountTable::within(folder).value_or(QStringList());

    if (options.includeSize) {
        if (const auto measured = m_scanner->size(folder, true, stop)) {
            worktree.sizeBytes = measured->totalBytes;
            worktree.sizeIsEstimated = measured->isEstimated;
        }
    } else if (const auto cached = m_scanner->cachedResult(folder)) {
        worktree.sizeBytes = cached->totalBytes;
    }

    const ActivitySignal signal = m_activityDetector->activity(folder, options.activityWindow);
    worktree.lastActivity = signal.lastActivity;
    worktree.isActive = signal.isActive || entry.isLocked;
    // A lock's text replaces a recent-change text.
    if (entry.isLocked)
        worktree.activityReason = entry.lockReason.value_or(QStringLiteral("Git has this worktree locked."));
    else
        worktree.activityReason = signal.reason;

    worktree.safety = WorktreeSafetyClassifier::classify(worktree);
    return worktree;
}

bool GitWorktreeInspector::mayHaveSubmodules(const QString& folder, const std::optional<QString>& gitDirectory,
                                             const QByteArray& statusOutput)
{
    // Without a ".gitmodules" anywhere git reads one (the folder, the index, HEAD), the submodule
    // query maps no submodule: it prints nothing or fails with "no submodule mapping found",
    // which both read as not dirty. A file missing from the folder may still be in the index
    // or HEAD when it was deleted or renamed (the status lists it) or left out of a sparse
    // checkout.
    static const QString gitmodules = QStringLiteral(".gitmodules");
    if (somethingAt(FilePath::appending(folder, gitmodules)))
        return true;
    if (GitPorcelainParser::statusMentionsSubmodules(statusOutput))
        return true;
    if (!gitDirectory)
        return true;
    return somethingAt(FilePath::appending(*gitDirectory, QStringLiteral("info/sparse-checkout")));
}

std::optional<GitOperationInProgress> GitWorktreeInspector::operationInProgress(const QString& gitDirectory)
{
    using enum GitOperationInProgress;
    static const std::array<std::pair<QLatin1String, GitOperationInProgress>, 6> markers{{
        {QLatin1String("rebase-merge"), rebase},
        {QLatin1String("rebase-apply"), rebase},
        {QLatin1String("MERGE_HEAD"), merge},
        {QLatin1String("CHERRY_PICK_HEAD"), cherryPick},
        {QLatin1String("REVERT_HEAD"), revert},
        {QLatin1String("BISECT_LOG"), bisect},
    }};
    for (const auto& [marker, operation] : markers) {
        // File or folder alike; a dangling link still marks the operation.
        if (somethingAt(FilePath::appending(gitDirectory, marker)))
            return operation;
    }
    return std::nullopt;
}

QString GitWorktreeInspector::absolutePath(const QString& path, const QString& base)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    return StandardizedPath::of(FilePath::appending(base, path));
}
