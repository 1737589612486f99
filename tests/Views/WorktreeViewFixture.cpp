/*
 * Drives the shared application model into the states the worktree views are tested in.
 * loadRepositories() builds a real repository with its worktrees once, stores and watches its
 * folder, lets the model's own refresh list the worktrees, and keeps that list as the baseline.
 * The set… methods then edit the model's copies of rows through change(), which never touches git.
 * The add… methods make real worktrees, remotes or a GitHub setup and refresh again; reset()
 * undoes the remotes and gh they left and writes the baseline back. holdGit()/releaseGit() gate
 * the runner's git commands with a shared flag and a count of waiting commands.
 */
#include "WorktreeViewFixture.h"

#include "ApplicationModel/AppModel.h"
#include "ApplicationModel/Areas/IntegrationsModel.h"
#include "ApplicationModel/Areas/WatchedFoldersModel.h"
#include "ApplicationModel/Areas/WorktreesModel.h"
#include "ApplicationModel/Doubles/ModelDoubles.h"
#include "Persistence/WatchedFolderStore.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Support/GitHubForge.h"
#include "Support/GitWorktreeFixture.h"
#include "ViewFixture.h"

#include <QFile>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// qWaitFor keeps processing events while it polls, so queued results of the model can land; false
// after 30 s without finishing. The future's result is never read.
template <class T> bool await(QFuture<T> future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
}

// Resolved on every call, so the fixture always acts on the model that makeModel() installed last.
AppModel& model()
{
    return *AppModel::instance();
}

// Worktrees are copied, edited and written back as a whole list. An id that matches no row still
// writes the unchanged list back; an id that matches several edits each.
void change(const QString& id, const std::function<void(Worktree&)>& edit)
{
    QList<Worktree> rows = model().worktrees();
    for (Worktree& row : rows) {
        if (row.id() == id)
            edit(row);
    }
    model().worktreesArea().setWorktrees(rows);
}

} // namespace

WorktreeViewFixture::WorktreeViewFixture(ViewFixture& common, QObject* parent)
    : QObject(parent), m_common(common), m_clockBefore(common.doubles().clock->now())
{
}

// Lets any command held by holdGit() finish and removes the gate, whose callback captures this,
// before the object goes away.
WorktreeViewFixture::~WorktreeViewFixture()
{
    releaseGit();
}

// The repository is built only on the first call; later calls reuse it but redo the integrations
// refresh, the stored folder and the worktree refresh.
bool WorktreeViewFixture::loadRepositories()
{
    if (!m_repositories) {
        m_repositories = std::make_unique<GitWorktreeFixture>();
        GitWorktreeFixture& fixture = *m_repositories;
        fixture.addWorktree(QStringLiteral("feature"));
        fixture.addDetachedWorktree(QStringLiteral("detached"));
        fixture.addAgentWorktree(QStringLiteral("agent"));
        fixture.addLockedWorktree(QStringLiteral("locked"), QStringLiteral("on a USB disk"));
        // Appending to the tracked .gitignore leaves this worktree with a tracked change besides
        // its ignored files; a failed open or write ends the load with false.
        const QString dirty = fixture.addWorktree(QStringLiteral("dirty"));
        QFile rules(dirty + QStringLiteral("/.gitignore"));
        if (!rules.open(QIODevice::Append) || rules.write("# local\n") < 0)
            return false;
        rules.close();
        fixture.writeIgnored(dirty, QStringLiteral("node_modules/left-pad/index.js"), 4096);
        fixture.writeIgnored(dirty, QStringLiteral(".env"), 64);
        const QString merging = fixture.addWorktree(QStringLiteral("merging"));
        fixture.startOperation(merging, GitOperationInProgress::merge);
        // Cleanups commit as this author.
        fixture.sandbox.git(fixture.repository, {"config", "user.name", "View Test"});
        fixture.sandbox.git(fixture.repository, {"config", "user.email", "views@example.com"});
    }
    // Fails if the integrations refresh takes over 30 s or leaves the services without a catalog.
    if (!await(model().refreshIntegrations()) || !model().services().catalog)
        return false;
    // Stored as well as shown, so a pin can be stored.
    const Result<WatchedFolder> folder = model().services().folderStore->add(m_repositories->sandbox.path());
    if (!folder)
        return false;
    // Kept so reset() can put the watched folders back after a test clears them.
    m_folders = {*folder};
    model().watchedFoldersArea().setWatchedFolders(m_folders);
    model().worktreesArea().setWorktreeRefreshError(std::nullopt);
    if (!await(model().refreshWorktrees(false)))
        return false;
    // The baseline that reset() writes back; an empty list counts as a failed load.
    m_found = model().worktrees();
    return !m_found.isEmpty();
}

void WorktreeViewFixture::reset()
{
    // A refresh a test started ends first, so it cannot overwrite the list afterwards.
    (void)QTest::qWaitFor([] { return !model().isRefreshingWorktrees(); }, 20000);
    // Sizing is cancelled and the refreshing flag forced off, so a test's leftover progress never
    // shows in the next one.
    model().worktreesArea().cancelSizing();
    model().watchedFoldersArea().setWatchedFolders(m_folders);
    model().worktreesArea().setIsRefreshingWorktrees(false);
    setRefreshError({});
    setSignedIn(false);
    // Held git commands are released before waiting for a cleanup, since a cleanup stuck on a held
    // command could not end within the wait.
    releaseGit();
    m_common.doubles().clock->set(m_clockBefore);
    // A cleanup a test left running ends first, so it cannot change the list afterwards.
    (void)QTest::qWaitFor([] { return !model().activeCleanup(); }, 60000);
    // The repository's own remotes alone, as the other worktrees were found with.
    for (const QString& name : std::exchange(m_farRemotes, {})) {
        // std::exchange empties the list, so a second reset() runs no git. Remotes added by
        // addScratchWorktreeOnGitHub() are in the list too and go here as well.
        m_repositories->sandbox.git(m_repositories->repository, {"config", "--unset", "branch." + name + ".pushRemote"});
        m_repositories->sandbox.git(m_repositories->repository, {"remote", "remove", name});
    }
    // The override is cleared and the integrations refreshed so the model drops the forge's gh.
    // The forge is destroyed only after that, and the signed-out status is set again after the
    // refresh.
    if (m_forge) {
        m_repositories->sandbox.git(m_repositories->repository, {"config", "--unset", "core.sshCommand"});
        m_common.doubles().settings->setGitHubCLIPathOverride(std::nullopt);
        (void)await(model().refreshIntegrations());
        m_forge.reset();
        setSignedIn(false);
    }
    model().worktreesArea().setWorktrees(m_found);
}

QString WorktreeViewFixture::idOf(const QString& name) const
{
    if (!m_repositories)
        return {};
    // "project" maps to the main repository and "agent" to its folder under .claude/worktrees; any
    // other name goes through worktreePath(). Without repositories the result is empty.
    if (name == QLatin1String("project"))
        return StandardizedPath::of(m_repositories->repository);
    if (name == QLatin1String("agent"))
        return StandardizedPath::of(m_repositories->repository + QStringLiteral("/.claude/worktrees/agent"));
    return StandardizedPath::of(m_repositories->worktreePath(name));
}

void WorktreeViewFixture::setSafety(const QString& id, const QString& safety)
{
    // A raw value that names no WorktreeSafety leaves the row's safety as it was.
    const std::optional<WorktreeSafety> verdict = fromRaw<WorktreeSafety>(safety);
    change(id, [&](Worktree& row) { row.safety = verdict.value_or(row.safety); });
}

void WorktreeViewFixture::setPullRequest(const QString& id, int number, const QString& state, const QString& url)
{
    change(id, [&](Worktree& row) {
        PullRequestInfo pullRequest;
        pullRequest.number = number;
        // An unknown state text falls back to open. A row with no remotes gets a single origin at
        // a GitHub address, while rows with remotes keep theirs.
        pullRequest.state = fromRaw<PullRequestState>(state).value_or(PullRequestState::open);
        pullRequest.title = QStringLiteral("Title that is never shown");
        pullRequest.url = url;
        row.pullRequest = pullRequest;
        if (row.remotes.isEmpty())
            row.remotes.append(GitRemote{QStringLiteral("origin"), QStringLiteral("git@github.com:o/r.git"),
                                         QStringLiteral("git@github.com:o/r.git")});
    });
}

void WorktreeViewFixture::setHeadRemotelyPreserved(const QString& id, bool preserved)
{
    change(id, [&](Worktree& row) { row.tracking.headIsRemotelyPreserved = preserved; });
}

void WorktreeViewFixture::setPinned(const QString& id, bool pinned)
{
    change(id, [&](Worktree& row) { row.isPinned = pinned; });
}

void WorktreeViewFixture::setSize(const QString& id, qint64 bytes)
{
    change(id, [&](Worktree& row) { row.sizeBytes = bytes; });
}

void WorktreeViewFixture::setOutsideNames(const QString& id, const QString& fragment)
{
    // Two writes to the model: the repository name and ignored entries first, then the git-derived
    // names over that result.
    setRepositoryAndIgnoredNames(id, fragment);
    change(id, [&](Worktree& row) {
        row.branch = QStringLiteral("feature/") + fragment;
        row.tracking.upstreamBranch = QStringLiteral("origin/feature/") + fragment;
        row.tracking.defaultBranch = fragment;
        row.remotes = {GitRemote{fragment, fragment, fragment}};
        row.inspectionError = QStringLiteral("fatal: cannot read ") + fragment;
    });
}

void WorktreeViewFixture::setRepositoryAndIgnoredNames(const QString& id, const QString& fragment)
{
    // Replaces every ignored entry with two. For a fragment "<b>x</b>" these are a 64-byte
    // sensitive file "<b>x</b>.env" and a 4096-byte rebuildable folder "<b>x</b>-cache".
    change(id, [&](Worktree& row) {
        row.repositoryName = fragment;
        IgnoredEntry sensitive;
        sensitive.name = fragment + QStringLiteral(".env");
        sensitive.relativePath = sensitive.name;
        sensitive.sizeBytes = 64;
        sensitive.classification = IgnoredEntryClass::sensitive;
        IgnoredEntry rebuildable;
        rebuildable.name = fragment + QStringLiteral("-cache");
        rebuildable.relativePath = rebuildable.name;
        rebuildable.isDirectory = true;
        rebuildable.sizeBytes = 4096;
        rebuildable.classification = IgnoredEntryClass::rebuildable;
        row.ignoredEntries = {sensitive, rebuildable};
    });
}

void WorktreeViewFixture::removeWorktree(const QString& id)
{
    QList<Worktree> rows = model().worktrees();
    rows.removeIf([&](const Worktree& row) { return row.id() == id; });
    model().worktreesArea().setWorktrees(rows);
}

void WorktreeViewFixture::setNoWatchedFolders()
{
    model().watchedFoldersArea().setWatchedFolders({});
}

void WorktreeViewFixture::setRefreshError(const QString& error)
{
    model().worktreesArea().setWorktreeRefreshError(error.isEmpty() ? std::nullopt : std::optional(error));
}

void WorktreeViewFixture::setSignedIn(bool signedIn)
{
    GitHubIntegrationStatus status;
    status.isInstalled = signedIn;
    if (signedIn)
        status.authenticatedHosts = {QStringLiteral("github.com")};
    model().integrationsArea().setGitHubStatus(status);
}

void WorktreeViewFixture::restore()
{
    // With both baselines emptied, reset() writes empty watched folders and an empty worktree list
    // before the common fixture state is applied. The repository itself is kept, so a later
    // loadRepositories() reuses it.
    m_folders.clear();
    m_found.clear();
    reset();
    m_common.reset();
}

WorktreeValue WorktreeViewFixture::worktreeValue(const QString& id) const
{
    for (const Worktree& row : model().worktrees()) {
        if (row.id() == id)
            return WorktreeValue(row);
    }
    // A default-constructed value when no row has this id.
    return {};
}

void WorktreeViewFixture::setClockAfterFiles()
{
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3600);
    // Each call moves at least one second past the previous one. If the first call puts the clock
    // at 11:00:00 and the next comes within the same second, `later` is again 11:00:00, so the
    // clock is set to 11:00:01.
    m_lastClockAfterFiles = m_lastClockAfterFiles.isValid() ? std::max(later, m_lastClockAfterFiles.addSecs(1)) : later;
    m_common.doubles().clock->set(m_lastClockAfterFiles);
}

QString WorktreeViewFixture::makeScratchWorktree(const QString& name) const
{
    const GitWorktreeFixture& fixture = *m_repositories;
    const QString path = fixture.addWorktree(name);
    // README.md becomes a tracked change and draft.txt an untracked file. The ignored files are
    // 32, 2048 and 100 bytes.
    fixture.sandbox.writeFile(path, QStringLiteral("README.md"), "rewritten\n");
    fixture.sandbox.writeFile(path, QStringLiteral("draft.txt"), "draft\n");
    fixture.writeIgnored(path, QStringLiteral(".env"), 32);
    fixture.writeIgnored(path, QStringLiteral("node_modules/left-pad/index.js"), 2048);
    fixture.writeIgnored(path, QStringLiteral("notes/todo.md"), 100);
    return path;
}

QString WorktreeViewFixture::addScratchWorktree(const QString& name)
{
    if (!m_repositories)
        return {};
    const QString path = makeScratchWorktree(name);
    // Empty when the refresh takes over 30 s, although the worktree already exists on disk.
    if (!await(model().refreshWorktrees(false)))
        return {};
    return StandardizedPath::of(path);
}

QString WorktreeViewFixture::addScratchWorktreePushedFarAway(const QString& name)
{
    if (!m_repositories)
        return {};
    const GitWorktreeFixture& fixture = *m_repositories;
    const QString path = makeScratchWorktree(name);
    const QString far = fixture.sandbox.filePath(
        QStringLiteral("mirrors/") + name
        + QStringLiteral("-kept-on-the-build-server-of-the-team-that-looks-after-this-project-and-its-many-mirrors.git"));
    // The bare clone copies origin under the sandbox's mirrors folder. The branch's push remote
    // then points at it, and the name is recorded so reset() can remove both.
    fixture.sandbox.git(fixture.sandbox.path(), {"clone", "--quiet", "--bare", "--", fixture.remote, far});
    fixture.sandbox.git(fixture.repository, {"remote", "add", name, far});
    fixture.sandbox.git(fixture.repository, {"config", "branch." + name + ".pushRemote", name});
    m_farRemotes.append(name);
    if (!await(model().refreshWorktrees(false)))
        return {};
    return StandardizedPath::of(path);
}

QString WorktreeViewFixture::addScratchWorktreeOnGitHub(const QString& name)
{
    if (!m_repositories)
        return {};
    const GitWorktreeFixture& fixture = *m_repositories;
    const QString path = makeScratchWorktree(name);
    // The forge and gh override are set up once per fixture; later calls only add another remote,
    // and reset() tears the forge down.
    if (!m_forge) {
        m_forge = std::make_unique<GitHubForge>();
        m_forge->add(fixture.sandbox, QStringLiteral("octo/app"), fixture.repository);
        m_forge->serve(fixture.sandbox, fixture.repository);
        m_common.doubles().settings->setGitHubCLIPathOverride(m_forge->gh.executablePath());
        if (!await(model().refreshIntegrations()))
            return {};
    }
    fixture.sandbox.git(fixture.repository, {"remote", "add", name, GitHubForge::address(QStringLiteral("octo/app"))});
    fixture.sandbox.git(fixture.repository, {"config", "remote." + name + ".gh-resolved", "base"});
    fixture.sandbox.git(fixture.repository, {"config", "branch." + name + ".pushRemote", name});
    m_farRemotes.append(name);
    if (!await(model().refreshWorktrees(false)))
        return {};
    return StandardizedPath::of(path);
}

void WorktreeViewFixture::failGitHubLists(int fromCall, const QString& words)
{
    if (!m_forge)
        return;
    // With fromCall 3, calls 1 and 2 get an empty list with exit 0 and later calls fail with exit
    // 1 and `words`. With fromCall 1 or less the loop adds nothing. Without a forge nothing
    // changes.
    for (int call = 1; call < fromCall; ++call)
        m_forge->gh.answer(QStringLiteral("pr-list"), {FakeGitHubCLI::list({}), {}, 0}, call);
    m_forge->gh.answer(QStringLiteral("pr-list"), {{}, words.toUtf8(), 1});
}

void WorktreeViewFixture::answerGitHubLists()
{
    if (m_forge)
        m_forge->gh.answer(QStringLiteral("pr-list"), {FakeGitHubCLI::list({}), {}, 0});
}

QString WorktreeViewFixture::addUnconfirmedCopyWorktree(const QString& name)
{
    if (!m_repositories)
        return {};
    GitWorktreeFixture& fixture = *m_repositories;
    const QString path = fixture.addWorktree(name);
    // The commit is pushed to origin as a branch of this name, and the branch is then deleted on
    // origin directly. The local remote-tracking ref is left in place, stale.
    fixture.commit(path);
    fixture.sandbox.git(path, {"push", "--quiet", "origin", "HEAD:refs/heads/" + name});
    fixture.sandbox.git(fixture.remote, {"update-ref", "-d", "refs/heads/" + name});
    // The worktree is detached before its branch is deleted, since git refuses to delete a branch
    // checked out in a worktree.
    fixture.sandbox.git(path, {"switch", "--quiet", "--detach"});
    fixture.sandbox.git(fixture.repository, {"branch", "--quiet", "-D", name});
    if (!await(model().refreshWorktrees(false)))
        return {};
    return StandardizedPath::of(path);
}

void WorktreeViewFixture::setHiddenChanges(const QString& id, const QStringList& paths)
{
    change(id, [&](Worktree& row) { row.status.hiddenChangedPaths = paths; });
}

void WorktreeViewFixture::setUncompared(const QString& id, const QStringList& paths)
{
    change(id, [&](Worktree& row) { row.status.uncomparedPaths = paths; });
}

void WorktreeViewFixture::setMountPoints(const QString& id, const QStringList& points)
{
    change(id, [&](Worktree& row) { row.mountPoints = points; });
}

void WorktreeViewFixture::setRemoteAddress(const QString& id, const QString& remote, const QString& url)
{
    change(id, [&](Worktree& row) {
        // Fetch and push addresses both change; a remote name the row lacks changes nothing.
        for (GitRemote& candidate : row.remotes) {
            if (candidate.name == remote)
                candidate.fetchURL = candidate.pushURL = url;
        }
    });
}

void WorktreeViewFixture::setSubmodulesInitialized(const QString& id, bool initialized)
{
    change(id, [&](Worktree& row) { row.submodulesInitialized = initialized; });
}

void WorktreeViewFixture::setRepositoryInside(const QString& id, const QString& folder)
{
    // Appended, so the row's earlier ignored entries stay.
    change(id, [&](Worktree& row) {
        IgnoredEntry entry;
        entry.name = folder;
        entry.relativePath = folder;
        entry.isDirectory = true;
        entry.holdsRepository = true;
        row.ignoredEntries.append(entry);
    });
}

void WorktreeViewFixture::holdGit(const QString& subcommand)
{
    // Any earlier hold ends first, so one gate and one flag are active at a time. The flag is
    // shared with the gate so it outlives m_held being reset.
    releaseGit();
    auto held = std::make_shared<std::atomic<bool>>(true);
    m_held = held;
    // Commands whose arguments lack `subcommand` pass straight through. A matching one counts
    // itself in m_waiting and then blocks the thread running it, polling every 5 ms until the flag
    // is cleared.
    m_common.doubles().runner->setGate([this, held, subcommand](const CommandInvocation& invocation) {
        if (!invocation.arguments.contains(subcommand))
            return;
        ++m_waiting;
        while (*held)
            QThread::msleep(5);
        --m_waiting;
    });
}

void WorktreeViewFixture::releaseGit()
{
    // The flag is cleared before the gate is removed, so commands already inside the loop leave
    // it. The wait for m_waiting to reach 0 (up to 10 s) keeps the gate's use of this from
    // outliving the hold.
    if (m_held)
        *m_held = false;
    m_held.reset();
    m_common.doubles().runner->setGate({});
    (void)QTest::qWaitFor([this] { return m_waiting == 0; }, 10000);
}
