/*
 * Builds in a GitSandbox a bare remote, a repository that pushes "main" to it, and a linked
 * worktree on "feature", then gives tests what they need to run a cleanup there and check its
 * effects. plan() describes that worktree as a CleanupPlan, and steps() wires CleanupGitSteps to
 * the shared recording runner, so a test can read back every command a step ran. The worktree
 * listing inside steps() uses a separate runner that records nothing. All other helpers run git
 * through the sandbox directly, so their commands never show up among the recorded ones.
 */
#include "Support/PreservationFixture.h"

#include "Services/Git/GitPorcelainParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

PreservationFixture::PreservationFixture()
{
    remote = sandbox.filePath("remote.git");
    // The bare remote has to exist before the repository is built, because the push below needs a
    // target.
    sandbox.git(sandbox.path(), {"init", "--quiet", "--bare", "--initial-branch=main", remote});
    repository = sandbox.makeRepository("repo");
    // The identity goes into the main repository's configuration, which the linked worktree
    // shares, so commits made in either need no global setting.
    sandbox.git(repository, {"config", "user.name", "Preservation Test"});
    sandbox.git(repository, {"config", "user.email", "preservation@example.com"});
    sandbox.git(repository, {"remote", "add", "origin", remote});
    // Pushing "main" first gives the remote a branch, so a later push of "feature" has history to
    // build on.
    sandbox.git(repository, {"push", "--quiet", "origin", "main"});
    worktree = sandbox.filePath("worktrees/feature");
    // "-b feature" creates the branch from the repository's current HEAD and checks it out at the
    // new path.
    sandbox.git(repository, {"worktree", "add", "--quiet", "-b", "feature", worktree});
}

CleanupPlan PreservationFixture::plan() const
{
    CleanupPlan plan;
    plan.worktree.path = worktree;
    plan.worktree.repositoryRoot = repository;
    plan.worktree.repositoryName = "repo";
    plan.worktree.branch = QString("feature");
    // Read when plan() is called, so a commit made in the worktree before then becomes the plan's
    // head.
    plan.worktree.headSHA = head(worktree);
    plan.worktree.remotes = {GitRemote{"origin", remote, remote}};
    plan.worktree.tracking.remoteName = QString("origin");
    plan.commitMessage = CleanupPlan::defaultCommitMessage;
    // Same name as `branch` in RecoveryBranch.h, so tests can look for it by that constant.
    plan.recoveryBranch = "tallowmere/recovery/repo/20261214-120000";
    plan.remoteName = QString("origin");
    return plan;
}

CleanupGitSteps PreservationFixture::steps(Seconds pushLimit) const
{
    // Every command the steps run goes through `runner`, where it is recorded and may be
    // intercepted.
    GitCommandRunner git(runner, GitSandbox::gitPath());
    // The listing has a runner of its own so that `worktree list` never appears among the recorded
    // commands; the lambda captures it by value.
    const GitCommandRunner lister(std::make_shared<SystemProcessRunner>(), GitSandbox::gitPath());
    auto listing = [lister](const QString& root) -> Result<QList<GitWorktreeEntry>> {
        auto listed = lister.runChecked({"worktree", "list", "--porcelain", "-z"}, root, 20s);
        // A failed listing passes its error on unchanged. Otherwise the NUL-separated porcelain
        // output is parsed into entries.
        if (!listed)
            return std::unexpected(listed.error());
        return GitPorcelainParser::parseWorktreeList(listed->standardOutput);
    };
    return CleanupGitSteps(git, listing, pushLimit);
}

QByteArray PreservationFixture::git(const QStringList& arguments, int expectedExit) const
{
    return sandbox.git(worktree, arguments, expectedExit);
}

QString PreservationFixture::head(const QString& directory) const
{
    // trimmed() drops git's trailing newline, leaving the bare hash.
    return QString::fromUtf8(sandbox.git(directory, {"rev-parse", "HEAD"})).trimmed();
}

QString PreservationFixture::currentBranch() const
{
    return QString::fromUtf8(git({"rev-parse", "--abbrev-ref", "HEAD"})).trimmed();
}

std::optional<QString> PreservationFixture::remoteBranch(const QString& branch) const
{
    // for-each-ref prints nothing for a missing ref, so the empty string below means the branch is
    // absent.
    const QString sha = QString::fromUtf8(
        sandbox.git(remote, {"for-each-ref", "--format=%(objectname)", "refs/heads/" + branch})).trimmed();
    if (sha.isEmpty())
        return std::nullopt;
    return sha;
}

QStringList PreservationFixture::stagedPaths() const
{
    // "-z" separates names with NUL, so names with spaces or newlines stay whole. SkipEmptyParts
    // drops the empty piece after the final NUL, and sorting makes comparisons independent of
    // git's order.
    QStringList paths = QString::fromUtf8(git({"diff", "--cached", "--name-only", "-z"})).split(QChar(0), Qt::SkipEmptyParts);
    paths.sort();
    return paths;
}

void PreservationFixture::write(const QString& relative, const QByteArray& contents) const
{
    // Joined by hand: QDir and QFile read a name beginning with ":" as a resource path.
    const QString target = worktree + QLatin1Char('/') + relative;
    // Creates any missing parent folders, so "a/b/c.txt" also makes "a/b".
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    // A short write also counts as failure. ADD_FAILURE is non-fatal, so the test keeps running.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        ADD_FAILURE() << "could not write " << target.toStdString();
}

void PreservationFixture::installHook(const QString& gitFolder, const QString& name, const QByteArray& script) const
{
    sandbox.installHook(gitFolder, name, script);
}

void PreservationFixture::commitInWorktree(const QString& relative, const QByteArray& contents) const
{
    sandbox.commitFile(worktree, relative, contents, "worktree work");
}
