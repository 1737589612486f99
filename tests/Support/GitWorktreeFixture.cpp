/*
 * Builds each worktree state by running real git through the sandbox, every helper adding to what
 * the fixture already holds. The first constructor makes a bare "remote.git", pushes a seed
 * repository's main with its ignore rules there and clones it as "project". The second copies a
 * folder left by keep, which also records a process-wide counter behind helper names, so a copy
 * never reuses a name its original made. entry and entries read the worktrees back from git's
 * porcelain listing.
 */
#include "Support/GitWorktreeFixture.h"

#include "Services/Git/GitPorcelainParser.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Support/GitFolderCopy.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>

#include <unistd.h>

namespace {

// Names that stay unique within a test process, for helper branches and committed files; a copy
// of a fixture made in another process goes on past the names that one made.
std::atomic<int> namesMade{0};
// Name of the file, at the sandbox root, in which keep records the counter.
const QString namesMadeFile = QStringLiteral("names-made");

// The counter is incremented before use, so the first name from "file-" is "file-1"; it is shared
// by every fixture in the process.
QString uniqueName(const QString& stem)
{
    return stem + QString::number(++namesMade);
}

} // namespace

GitWorktreeFixture::GitWorktreeFixture()
{
    // Order matters: the remote must hold main before the clone, so the clone's main tracks
    // origin/main and origin/HEAD names main.
    remote = sandbox.makeBareRepository("remote.git");
    const QString seed = sandbox.makeRepository("seed");
    sandbox.commitFile(seed, ".gitignore", ".env\nnode_modules/\nnotes/\ndata/\nbuild/\n*.log\n", "ignore rules");
    sandbox.git(seed, {"push", "--quiet", "--", remote, "main"});
    repository = sandbox.filePath("project");
    // Run from the sandbox root; the target is the absolute path of "project".
    sandbox.git(sandbox.path(), {"clone", "--quiet", "--", remote, repository});
}

// The paths name the layout the first constructor makes; they hold something only once the copy
// below succeeds.
GitWorktreeFixture::GitWorktreeFixture(const CopyOf& made)
    : remote(sandbox.filePath(QStringLiteral("remote.git"))), repository(sandbox.filePath(QStringLiteral("project")))
{
    // On an empty folder name or a failed copy, the failure is recorded and the sandbox stays
    // empty.
    if (made.folder.isEmpty() || !GitFolderCopy::copy(made.folder, sandbox.path())) {
        ADD_FAILURE() << "no copy of the fixture in " << made.folder.toStdString();
        return;
    }
    QFile names(sandbox.filePath(namesMadeFile));
    // A missing file reads as 0, which leaves the counter as it is.
    const int used = names.open(QIODevice::ReadOnly) ? names.readAll().toInt() : 0;
    // Raises the counter to at least the recorded count, never lowers it; a failed exchange
    // reloads seen, and the loop ends once the counter reaches used. With the counter at 3 and the
    // file saying 7, the next name is "file-8".
    for (int seen = namesMade; seen < used && !namesMade.compare_exchange_weak(seen, used);) {
    }
}

void GitWorktreeFixture::keep(const QString& folder) const
{
    // Written before copying, so the copy carries the counter with it.
    sandbox.writeFile(sandbox.path(), namesMadeFile, QByteArray::number(namesMade.load()));
    GitFolderCopy::copy(sandbox.path(), folder);
}

QString GitWorktreeFixture::worktreePath(const QString& name) const
{
    // Under the sandbox, not the repository, so linked worktrees sit outside the main worktree.
    return sandbox.filePath("worktrees/" + name);
}

QString GitWorktreeFixture::addWorktree(const QString& name, const QString& base) const
{
    const QString path = worktreePath(name);
    // "--" keeps a path from being read as an option; -b fails if the branch already exists.
    sandbox.git(repository, {"worktree", "add", "--quiet", "-b", name, "--", path, base});
    return path;
}

QString GitWorktreeFixture::addDetachedWorktree(const QString& name, const QString& commit) const
{
    const QString path = worktreePath(name);
    sandbox.git(repository, {"worktree", "add", "--quiet", "--detach", "--", path, commit});
    return path;
}

QString GitWorktreeFixture::addAgentWorktree(const QString& name) const
{
    // Inside the main worktree, unlike worktreePath's folders.
    const QString path = QDir(repository).filePath(".claude/worktrees/" + name);
    sandbox.git(repository, {"worktree", "add", "--quiet", "-b", name, "--", path, "main"});
    return path;
}

QString GitWorktreeFixture::addTrackingWorktree(const QString& name, int ahead, int behind) const
{
    const QString path = addWorktree(name);
    // Every commit is pushed first and the behind ones then dropped locally. With ahead 2 and
    // behind 1: two commits, push, reset to HEAD~1, two commits, leaving 2 ahead and 1 behind; the
    // one extra commit gives the pushed branch a commit of its own.
    commit(path, 1 + behind);
    push(path);
    if (behind > 0)
        sandbox.git(path, {"reset", "--quiet", "--hard", "HEAD~" + QString::number(behind)});
    commit(path, ahead);
    return path;
}

QString GitWorktreeFixture::addGoneWorktree(const QString& name) const
{
    const QString path = addTrackingWorktree(name, 1);
    // Deleting the branch on origin and pruning removes the remote-tracking ref while the upstream
    // setting stays.
    sandbox.git(path, {"push", "--quiet", "origin", "--delete", name});
    sandbox.git(path, {"fetch", "--quiet", "--prune"});
    return path;
}

QString GitWorktreeFixture::addWorktreeTrackingFork(const QString& name) const
{
    const QString fork = sandbox.makeBareRepository("fork.git");
    sandbox.git(repository, {"remote", "add", "fork", fork});
    // main goes to the fork as "master", so the fork's only branch has no name in common with a
    // local one.
    sandbox.git(repository, {"push", "--quiet", "fork", "main:master"});
    // Fetching makes fork/master, which the push below joins with the worktree's branch.
    sandbox.git(repository, {"fetch", "--quiet", "fork"});
    const QString path = addWorktree(name);
    commit(path);
    sandbox.git(path, {"push", "--quiet", "--set-upstream", "fork", name});
    // This commit comes after the push, which makes the branch one ahead of its upstream.
    commit(path);
    return path;
}

QString GitWorktreeFixture::addLockedWorktree(const QString& name, const std::optional<QString>& reason) const
{
    const QString path = addWorktree(name);
    QStringList arguments{"worktree", "lock"};
    // Without a reason, git locks with none recorded.
    if (reason)
        arguments << "--reason" << *reason;
    sandbox.git(repository, arguments << "--" << path);
    return path;
}

QString GitWorktreeFixture::addPrunableWorktree(const QString& name) const
{
    const QString path = addWorktree(name);
    // git keeps its record of the worktree, which is what makes it prunable.
    if (!QDir(path).removeRecursively())
        ADD_FAILURE() << "could not remove " << path.toStdString();
    return path;
}

void GitWorktreeFixture::commit(const QString& worktree, int count) const
{
    for (int i = 0; i < count; ++i) {
        const QString name = uniqueName("file-");
        // Each file and its contents carry a new name, so no commit is ever empty.
        sandbox.commitFile(worktree, name + ".txt", name.toUtf8() + "\n", "add " + name);
    }
}

void GitWorktreeFixture::push(const QString& worktree) const
{
    const QString branch = QString::fromUtf8(sandbox.git(worktree, {"branch", "--show-current"})).trimmed();
    sandbox.git(worktree, {"push", "--quiet", "--set-upstream", "origin", "--", branch});
}

void GitWorktreeFixture::startOperation(const QString& worktree, GitOperationInProgress operation) const
{
    using enum GitOperationInProgress;
    // Bisect needs no conflict: starting it is enough to leave it in progress.
    if (operation == bisect) {
        sandbox.git(worktree, {"bisect", "start"});
        return;
    }
    if (operation == revert) {
        // Reverting the commit that made the file, after a later change to it, conflicts.
        sandbox.commitFile(worktree, "conflict.txt", "one\n");
        sandbox.commitFile(worktree, "conflict.txt", "two\n");
        // Reverting HEAD~1 would put back the state before "one" while HEAD already holds "two",
        // so git stops with exit 1.
        sandbox.git(worktree, {"revert", "--no-edit", "HEAD~1"}, 1);
        return;
    }
    // A side branch that changes "conflict.txt" one way while the worktree changes it another.
    const QString branch = QString::fromUtf8(sandbox.git(worktree, {"branch", "--show-current"})).trimmed();
    // The side branch starts at the current commit and changes "conflict.txt" to "theirs"; the
    // worktree then returns to that start and writes "ours", so both sides change the file from
    // one base.
    const QString side = uniqueName("side-");
    sandbox.git(worktree, {"switch", "--quiet", "-c", side});
    sandbox.commitFile(worktree, "conflict.txt", "theirs\n");
    // An empty name means a detached HEAD; side~1 is the commit it was detached on.
    if (branch.isEmpty())
        sandbox.git(worktree, {"switch", "--quiet", "--detach", side + "~1"});
    else
        sandbox.git(worktree, {"switch", "--quiet", branch});
    sandbox.commitFile(worktree, "conflict.txt", "ours\n");
    switch (operation) {
    // Each of the three operations must stop on the conflict, hence the expected exit 1.
    case merge: sandbox.git(worktree, {"merge", "--quiet", side}, 1); break;
    case rebase: sandbox.git(worktree, {"rebase", "--quiet", side}, 1); break;
    case cherryPick: sandbox.git(worktree, {"cherry-pick", side}, 1); break;
    // Handled above; named only so the switch covers every value.
    case revert:
    case bisect: break;
    }
}

QString GitWorktreeFixture::addSubmodule(const QString& worktree, const QString& relative) const
{
    const QString library = sandbox.makeRepository(uniqueName("library-"));
    // The library is reached through a local path, which git refuses for submodules unless
    // protocol.file.allow is always.
    sandbox.git(worktree, {"-c", "protocol.file.allow=always", "submodule", "add", "--quiet", "--", library, relative});
    sandbox.git(worktree, {"commit", "--quiet", "-m", "add " + relative});
    return QDir(worktree).filePath(relative);
}

void GitWorktreeFixture::moveSubmodule(const QString& submodule) const
{
    // A commit inside the submodule moves its HEAD while the parent still records the old commit.
    commit(submodule);
}

QString GitWorktreeFixture::writeIgnored(const QString& worktree, const QString& relative, qsizetype bytes) const
{
    const QString path = sandbox.writeFile(worktree, relative, QByteArray(bytes, 'x'));
    // Written through to the disk, so its allocated size no longer changes under a test.
    QFile file(path);
    // Reopened without truncating, so the contents stay, then flushed with fsync.
    if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0)
        ADD_FAILURE() << "could not flush " << path.toStdString();
    return path;
}

QList<GitWorktreeEntry> GitWorktreeFixture::entries() const
{
    // -z makes git separate fields with NUL, which the parser reads.
    return GitPorcelainParser::parseWorktreeList(sandbox.git(repository, {"worktree", "list", "--porcelain", "-z"}));
}

GitWorktreeEntry GitWorktreeFixture::entry(const QString& path) const
{
    // Paths are compared after StandardizedPath::of, so spellings it maps to one path match.
    for (const GitWorktreeEntry& listed : entries())
        if (StandardizedPath::of(listed.path) == StandardizedPath::of(path))
            return listed;
    ADD_FAILURE() << "git does not list " << path.toStdString();
    // An empty entry comes back along with the recorded failure.
    return {};
}

QString GitWorktreeFixture::reuseForAnotherRepository(const QString& name, const QString& otherRepository) const
{
    const QString path = addTrackingWorktree(name);
    if (!QDir(path).removeRecursively())
        ADD_FAILURE() << "could not remove " << path.toStdString();
    // project's git still lists this path as the worktree `name`, while the folder now belongs to
    // otherRepository.
    sandbox.git(otherRepository, {"worktree", "add", "--quiet", "--detach", "--", path});
    // The new worktree gets a commit of its own on its detached HEAD.
    commit(path);
    return path;
}

QString GitWorktreeFixture::replaceWithMovedWorktree(const QString& name, const QString& moved) const
{
    const QString path = addTrackingWorktree(name);
    const QString movedPath = addDetachedWorktree(moved);
    commit(movedPath);
    // After the rename, project's git records `moved` at a folder that is gone and `name` at a
    // folder holding moved's files.
    if (!QDir(path).removeRecursively() || !QDir().rename(movedPath, path))
        ADD_FAILURE() << "could not move " << movedPath.toStdString() << " to " << path.toStdString();
    return path;
}

QString GitWorktreeFixture::addAgentWorktreeWithoutGitFile(const QString& name) const
{
    const QString path = addAgentWorktree(name);
    sandbox.writeFile(path, ".gitignore", "changed\n");
    sandbox.writeFile(path, "new.txt", "new\n");
    // Without its .git file, git run in the folder walks up to the enclosing main worktree.
    if (!QFile::remove(path + "/.git"))
        ADD_FAILURE() << "could not remove the .git file of " << path.toStdString();
    return path;
}
