#include "Services/Git/Inspection/WorktreeSafetyClassifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using enum WorktreeSafety;
using Change = std::function<void(Worktree&)>;

// A linked worktree with nothing to say about it: no changes, no remotes, no facts about commits.
Worktree plain()
{
    return Worktree{.path = "/src/app-feature", .branch = "feature"};
}

IgnoredEntry ignored(IgnoredEntryClass classification, qint64 size)
{
    return {.name = "x", .relativePath = "x", .sizeBytes = size, .classification = classification};
}

GitRemote remote(const QString& url)
{
    return {"origin", url, url};
}

struct Case {
    const char* name;
    std::vector<Change> changes;
    WorktreeSafety expected;
};

const Change inspectionError = [](Worktree& w) { w.inspectionError = "unreadable"; };
const Change main = [](Worktree& w) { w.isMain = true; };
const Change bare = [](Worktree& w) { w.isBare = true; };
const Change locked = [](Worktree& w) { w.isLocked = true; };
const Change active = [](Worktree& w) { w.isActive = true; };
const Change conflicted = [](Worktree& w) { w.status.conflictedCount = 1; };
const Change unreadFolders = [](Worktree& w) { w.status.isIncomplete = true; };
const Change rebasing = [](Worktree& w) { w.operationInProgress = GitOperationInProgress::rebase; };
const Change submodule = [](Worktree& w) { w.submodulesDirty = true; };
const Change staged = [](Worktree& w) { w.status.stagedCount = 1; };
const Change modified = [](Worktree& w) { w.status.modifiedCount = 1; };
const Change untracked = [](Worktree& w) { w.status.untrackedCount = 1; };
const Change hiddenChange = [](Worktree& w) { w.status.hiddenChangedPaths = {"settings.conf"}; };
const Change uncompared = [](Worktree& w) { w.status.uncomparedPaths = {"config/app.enc.yaml"}; };
const Change mounted = [](Worktree& w) { w.mountPoints = {"cache"}; };
const Change repositoryInside = [](Worktree& w) {
    w.ignoredEntries.append({.name = "vendor", .relativePath = "vendor", .isDirectory = true,
                             .classification = IgnoredEntryClass::unknown, .holdsRepository = true});
};
const Change detached = [](Worktree& w) { w.isDetached = true; w.branch.reset(); };
const Change preserved = [](Worktree& w) { w.tracking.headIsRemotelyPreserved = true; };
const Change twoAhead = [](Worktree& w) { w.tracking.ahead = 2; };
const Change dotEnv = [](Worktree& w) { w.ignoredEntries.append(ignored(IgnoredEntryClass::sensitive, 10)); };
const Change merged = [](Worktree& w) { w.tracking.reachableFromDefaultBranch = true; };
const Change noUniqueCommits = [](Worktree& w) { w.tracking.uniqueCommitCount = 0; };
const Change oneUniqueCommit = [](Worktree& w) { w.tracking.uniqueCommitCount = 1; };
const Change githubRemote = [](Worktree& w) { w.remotes.append(remote("git@github.com:org/app.git")); };
const Change otherRemote = [](Worktree& w) { w.remotes.append(remote("https://gitlab.example.com/org/app.git")); };
const Change hostlessRemote = [](Worktree& w) { w.remotes.append(remote("/srv/git/app.git")); };
Change pullRequest(PullRequestState state)
{
    return [state](Worktree& w) { w.pullRequest = PullRequestInfo{.number = 7, .state = state}; };
}
Change largeIgnored(IgnoredEntryClass classification, qint64 size)
{
    return [=](Worktree& w) { w.ignoredEntries.append(ignored(classification, size)); };
}
// An ignored file at `path`, as git reports one inside a folder that is not ignored itself.
Change ignoredAt(const QString& path, IgnoredEntryClass classification, qint64 size)
{
    return [=](Worktree& w) {
        w.ignoredEntries.append({.name = path, .relativePath = path, .sizeBytes = size, .classification = classification});
    };
}

TEST(WorktreeSafetyClassifier, FirstMatchingRuleDecides)
{
    constexpr qint64 limit = WorktreeSafetyClassifier::largeUnknownIgnoredEntryBytes;
    static_assert(limit == 268'435'456);
    const Case cases[]{
        // Each rule on its own.
        {"inspection error", {inspectionError}, inaccessible},
        {"main", {main}, mainWorktree},
        {"bare", {bare}, bareRepository},
        {"locked", {locked}, activeOrLocked},
        {"active", {active}, activeOrLocked},
        {"folders left unread", {unreadFolders, merged, preserved}, manualReview},
        {"conflicts", {conflicted}, unresolvedConflicts},
        {"operation", {rebasing}, mergeOrRebaseInProgress},
        {"submodule", {submodule}, submoduleRequiresReview},
        {"staged", {staged}, dirtyTrackedChanges},
        {"modified", {modified}, dirtyTrackedChanges},
        {"untracked", {untracked}, untrackedChanges},
        {"a change git status hides", {hiddenChange, merged, preserved}, manualReview},
        {"a change git status hides beside untracked files", {hiddenChange, untracked}, untrackedChanges},
        {"a mount", {mounted, merged, preserved}, manualReview},
        {"a repository inside an ignored folder", {repositoryInside, merged, preserved}, manualReview},
        {"detached, zero unique commits", {detached, noUniqueCommits}, detachedWithUniqueCommits},
        {"ahead", {twoAhead}, committedButUnpushed},
        {"sensitive ignored", {dotEnv}, sensitiveIgnoredFiles},
        {"unknown ignored at the limit", {largeIgnored(IgnoredEntryClass::unknown, limit), noUniqueCommits},
         manualReview},
        {"unknown ignored just below", {largeIgnored(IgnoredEntryClass::unknown, limit - 1), noUniqueCommits},
         cleanDisposable},
        {"large rebuildable ignored", {largeIgnored(IgnoredEntryClass::rebuildable, limit * 4), noUniqueCommits},
         cleanDisposable},
        // The size rule weighs each top-level entry's unknown ignored data together.
        {"unknown files of one tracked folder reaching the limit together",
         {ignoredAt("data/a.bin", IgnoredEntryClass::unknown, limit / 2),
          ignoredAt("data/sets/b.bin", IgnoredEntryClass::unknown, limit / 2), noUniqueCommits},
         manualReview},
        {"unknown files of one tracked folder just below the limit together",
         {ignoredAt("data/a.bin", IgnoredEntryClass::unknown, limit / 2),
          ignoredAt("data/b.bin", IgnoredEntryClass::unknown, limit / 2 - 1), noUniqueCommits},
         cleanDisposable},
        {"unknown files of two folders, each below the limit",
         {ignoredAt("data/a.bin", IgnoredEntryClass::unknown, limit - 1),
          ignoredAt("media/b.bin", IgnoredEntryClass::unknown, limit - 1), noUniqueCommits},
         cleanDisposable},
        {"rebuildable files beside unknown ones do not count",
         {ignoredAt("data/a.bin", IgnoredEntryClass::unknown, limit - 1),
          ignoredAt("data/__pycache__", IgnoredEntryClass::rebuildable, limit), noUniqueCommits},
         cleanDisposable},
        {"unknown folder not looked through in full",
         {[](Worktree& w) { w.ignoredEntries.append({.name = "tmp", .relativePath = "tmp", .isDirectory = true,
                                                     .classification = IgnoredEntryClass::unknown,
                                                     .contentsUnchecked = true}); },
          preserved},
         manualReview},
        {"sizes beyond any sum",
         {ignoredAt("data/a.bin", IgnoredEntryClass::unknown, std::numeric_limits<qint64>::max()),
          ignoredAt("data/b.bin", IgnoredEntryClass::unknown, std::numeric_limits<qint64>::max()), noUniqueCommits},
         manualReview},
        {"a file not compared without the repository's own filter", {uncompared, merged, preserved}, manualReview},
        {"pull request on a preserved head", {pullRequest(PullRequestState::open), preserved}, openPullRequest},
        {"merged pull request", {pullRequest(PullRequestState::merged), preserved, merged}, openPullRequest},
        {"closed pull request", {pullRequest(PullRequestState::closed), preserved}, openPullRequest},
        {"pull request without a preserved head", {pullRequest(PullRequestState::open), merged}, cleanMerged},
        {"merged", {merged, preserved}, cleanMerged},
        {"preserved", {preserved}, remotelyPreserved},
        {"detached but preserved", {detached, preserved}, remotelyPreserved},
        {"no unique commits", {noUniqueCommits}, cleanDisposable},
        {"no remotes", {oneUniqueCommit}, unsupportedRemote},
        {"no facts and no remotes", {}, unsupportedRemote},
        {"GitHub remote", {oneUniqueCommit, otherRemote, githubRemote}, manualReview},
        {"other host only", {oneUniqueCommit, otherRemote}, unsupportedRemote},
        {"remote without a host", {hostlessRemote}, unsupportedRemote},

        // The order between rules.
        {"inspection error on main", {main, inspectionError}, inaccessible},
        {"main and bare", {bare, main}, mainWorktree},
        {"locked with conflicts", {conflicted, locked}, activeOrLocked},
        {"locked with folders left unread", {unreadFolders, locked}, activeOrLocked},
        {"folders left unread before conflicts", {conflicted, untracked, unreadFolders}, manualReview},
        {"conflicts and a rebase", {rebasing, conflicted}, unresolvedConflicts},
        {"rebase and a dirty submodule", {submodule, rebasing, staged}, mergeOrRebaseInProgress},
        {"submodule and staged", {staged, submodule}, submoduleRequiresReview},
        {"staged and untracked", {staged, untracked}, dirtyTrackedChanges},
        {"untracked hides unpushed commits", {untracked, twoAhead}, untrackedChanges},
        {"conflicts beside a mount", {mounted, conflicted}, unresolvedConflicts},
        {"a rebase beside a repository inside", {repositoryInside, rebasing}, mergeOrRebaseInProgress},
        {"untracked beside a mount", {mounted, untracked}, untrackedChanges},
        {"a repository inside before unpushed commits", {repositoryInside, twoAhead}, manualReview},
        {"detached before ahead", {detached, twoAhead}, detachedWithUniqueCommits},
        // A file not compared is neither a change nor clean: every verdict of work, commits or
        // ignored files comes first, and none that says the worktree is clean or preserved.
        {"modified beside a file not compared", {uncompared, modified}, dirtyTrackedChanges},
        {"untracked beside a file not compared", {uncompared, untracked}, untrackedChanges},
        {"ahead beside a file not compared", {uncompared, twoAhead}, committedButUnpushed},
        {"secrets beside a file not compared", {uncompared, dotEnv, preserved}, sensitiveIgnoredFiles},
        {"a file not compared before a pull request", {uncompared, pullRequest(PullRequestState::open), preserved},
         manualReview},
        {"a file not compared, no unique commits", {uncompared, noUniqueCommits}, manualReview},
        {"ahead before secrets", {twoAhead, dotEnv}, committedButUnpushed},
        {"merged with a .env", {merged, preserved, dotEnv}, sensitiveIgnoredFiles},
        {"large unknown before a pull request",
         {pullRequest(PullRequestState::open), preserved, largeIgnored(IgnoredEntryClass::unknown, limit)},
         manualReview},
    };
    for (const Case& c : cases) {
        Worktree worktree = plain();
        for (const Change& change : c.changes)
            change(worktree);
        EXPECT_EQ(toRaw(WorktreeSafetyClassifier::classify(worktree)), toRaw(c.expected)) << c.name;
    }
}

TEST(WorktreeSafetyClassifier, SupportsPreservation)
{
    const std::pair<std::vector<Change>, bool> cases[]{
        {{locked}, false},   {{conflicted}, false}, {{rebasing}, false}, {{main}, false},
        {{bare}, false},     {{inspectionError}, false}, {{staged}, true}, {{untracked}, true},
        {{twoAhead}, true},  {{dotEnv}, true},       {{submodule}, true}, {{oneUniqueCommit}, true},
        {{preserved}, true},
    };
    for (const auto& [changes, supported] : cases) {
        Worktree worktree = plain();
        for (const Change& change : changes)
            change(worktree);
        EXPECT_EQ(WorktreeSafetyClassifier::supportsPreservation(worktree), supported)
            << toRaw(WorktreeSafetyClassifier::classify(worktree)).toStdString();
    }
}

} // namespace
