/*
 * Checks the texts and choices WorktreeDetailValue derives from one Worktree. These are which
 * cleanup box is shown and its note, whether Preserve & Clean is offered, the Git state, remote
 * and ignored-entry rows, and the note about files Git could not compare. Each test builds a
 * worktree with linked, changes the fields under test, wraps it in a fresh WorktreeDetailValue and
 * compares the outputs. Row lists come back as QVariantList maps, which rows flattens into
 * label=value strings so that a whole list is compared in one check.
 */
#include "Features/Worktrees/WorktreeDetailValue.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Foundation/PathBytes.h"

#include <gtest/gtest.h>

namespace {

using enum WorktreeSafety;

// The rows as "<label>=<value>".
QStringList rows(const QVariantList& list)
{
    QStringList lines;
    for (const QVariant& row : list) {
        const QVariantMap map = row.toMap();
        lines.append(map.value(QStringLiteral("label")).toString() + QStringLiteral("=") + map.value(QStringLiteral("value")).toString());
    }
    return lines;
}

// A worktree of repository app on branch feature, with the given verdict (cleanMerged by default);
// each test sets the rest.
Worktree linked(WorktreeSafety safety = cleanMerged)
{
    Worktree made;
    made.path = QStringLiteral("/src/app-feature");
    made.repositoryRoot = QStringLiteral("/src/app");
    made.repositoryName = QStringLiteral("app");
    made.branch = QStringLiteral("feature");
    made.safety = safety;
    return made;
}

} // namespace

// A pushed HEAD says nothing of the work not yet committed: with any, the box says it is preserved
// on a recovery branch first.
TEST(WorktreeDetailValue, TheCleanupNoteSaysWorkToCommitIsPreservedFirst)
{
    const QString verified = "Your commits already exist on the remote. Tallowmere will verify that before removing anything.";
    const QString preserved = "Tallowmere will preserve this work on a recovery branch before removing the worktree.";
    struct Case {
        const char* name;
        // A pointer to one of the status counters, so one loop can set each counter in turn.
        int GitStatusSummary::* count;
    };
    const Case cases[] = {{"staged", &GitStatusSummary::stagedCount},
                          {"modified", &GitStatusSummary::modifiedCount},
                          {"untracked", &GitStatusSummary::untrackedCount},
                          {"conflicted", &GitStatusSummary::conflictedCount}};
    // With a clean status and a pushed HEAD, the note promises a check against the remote.
    Worktree pushed = linked(remotelyPreserved);
    pushed.tracking.headIsRemotelyPreserved = true;
    EXPECT_EQ(WorktreeDetailValue(pushed).cleanupNote(), verified);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Worktree dirty = linked(dirtyTrackedChanges);
        dirty.tracking.headIsRemotelyPreserved = true;
        // A single change of any kind switches the note, even though HEAD is still pushed.
        dirty.status.*test.count = 1;
        EXPECT_EQ(WorktreeDetailValue(dirty).cleanupNote(), preserved);
    }
}

// A folder whose path is not UTF-8 is one the cleanup always refuses: the box says why instead of
// offering "Preserve & Clean…".
TEST(WorktreeDetailValue, APathThatIsNotUtf8IsNeverOfferedACleanup)
{
    // The lone byte 0xE9, with no bytes following, is not valid UTF-8.
    const QString latin1 = PathBytes::decode(QByteArrayView("/src/caf\xe9"));
    for (const bool inRoot : {false, true}) {
        Worktree worktree = linked(cleanMerged);
        (inRoot ? worktree.repositoryRoot : worktree.path) = latin1 + (inRoot ? "" : "/app-feature");
        const WorktreeDetailValue detail(worktree);
        // unnameable takes precedence over cleanMerged, which the next test shows otherwise gives
        // the preserve box.
        EXPECT_EQ(detail.cleanupKind(), "unnameable");
        EXPECT_FALSE(detail.canPreserveAndClean());
        EXPECT_EQ(detail.cleanupNote(),
                  "This folder's path is not valid UTF-8 text, so Tallowmere cannot name it exactly to Git or the file "
                  "system and never cleans it. Rename the folder to clean it here.");
    }
}

TEST(WorktreeDetailValue, EveryVerdictChoosesItsCleanupBoxPinnedOrNot)
{
    for (WorktreeSafety safety : allCases<WorktreeSafety>()) {
        // Three verdicts can never be cleaned and three mean work is under way; every other
        // verdict gets the preserve box.
        const bool isProtected = safety == mainWorktree || safety == bareRepository || safety == inaccessible;
        const bool inProgress = safety == activeOrLocked || safety == mergeOrRebaseInProgress || safety == unresolvedConflicts;
        for (bool pinned : {false, true}) {
            Worktree worktree = linked(safety);
            worktree.isPinned = pinned;
            const WorktreeDetailValue detail(worktree);
            SCOPED_TRACE(qPrintable(toRaw(safety) + (pinned ? " pinned" : "")));
            EXPECT_EQ(detail.cleanupKind(), isProtected ? "protected" : inProgress ? "inProgress" : "preserve");
            // Pinning changes neither the box nor the note, but it withholds the Preserve & Clean
            // action.
            EXPECT_EQ(detail.canPreserveAndClean(), !isProtected && !inProgress && !pinned);
            EXPECT_EQ(detail.pinTitle(), pinned ? "Unpin" : "Pin");
            if (isProtected)
                EXPECT_EQ(detail.cleanupNote(), explanation(safety));
            else if (inProgress)
                EXPECT_EQ(detail.cleanupNote(), "Finish what is in progress here, then refresh.");
            else
                EXPECT_EQ(detail.cleanupNote(), "Tallowmere will preserve this work on a recovery branch before removing the worktree.");
        }
    }
    // This sits outside the loop because the remote note needs headIsRemotelyPreserved as well as
    // the verdict; inside the loop, remotelyPreserved alone gets the preserve note.
    Worktree preserved = linked(remotelyPreserved);
    preserved.tracking.headIsRemotelyPreserved = true;
    EXPECT_EQ(WorktreeDetailValue(preserved).cleanupNote(),
              "Your commits already exist on the remote. Tallowmere will verify that before removing anything.");
}

// Files the inspection could not compare without the repository's own filter are named, and the
// cleanup, which reads them through the filter, is offered all the same.
TEST(WorktreeDetailValue, FilesNotComparedAreNamedWithoutStoppingTheCleanup)
{
    Worktree worktree = linked(manualReview);
    worktree.tracking.headIsRemotelyPreserved = true;
    // No uncompared paths, no note.
    EXPECT_EQ(WorktreeDetailValue(worktree).uncomparedNote(), "");
    worktree.status.uncomparedPaths = {"config/a.enc.yaml", "config/b.enc.yaml", "config/c.enc.yaml", "config/d.enc.yaml",
                                       "config/e.enc.yaml"};
    const WorktreeDetailValue detail(worktree);
    // With five paths, the first three are named and the other two are counted as 2 more.
    EXPECT_EQ(detail.uncomparedNote(),
              "Without the repository's own filter, which Tallowmere does not run on its own, Git could not compare "
              "these files with what the repository stores: config/a.enc.yaml, config/b.enc.yaml, config/c.enc.yaml "
              "and 2 more. They are as Git last wrote them, by their size and times; a cleanup reads them through the "
              "filter first.");
    // The uncompared files add no review reason and leave the cleanup offered, even under
    // manualReview.
    EXPECT_EQ(detail.cleanupKind(), "preserve");
    EXPECT_TRUE(detail.canPreserveAndClean());
    EXPECT_TRUE(detail.reviewReasons().isEmpty());
    worktree.status.uncomparedPaths = {"config/a.enc.yaml"};
    // A single path switches the whole sentence to the singular.
    EXPECT_EQ(WorktreeDetailValue(worktree).uncomparedNote(),
              "Without the repository's own filter, which Tallowmere does not run on its own, Git could not compare "
              "this file with what the repository stores: config/a.enc.yaml. It is as Git last wrote it, by its size "
              "and times; a cleanup reads it through the filter first.");
}

TEST(WorktreeDetailValue, GitStateRowsShowOnlyWhatIsThere)
{
    Worktree worktree = linked();
    // Detached with no branch: the Branch row shows the first seven characters of HEAD and the
    // HEAD row the first twelve.
    worktree.branch.reset();
    worktree.isDetached = true;
    worktree.headSHA = QStringLiteral("0123456789abcdef0123");
    worktree.status.modifiedCount = 2;
    worktree.status.stagedCount = 5;
    worktree.status.untrackedCount = 3;
    // A negative size shows as an estimated 0.
    worktree.sizeBytes = -4;
    worktree.source = WorktreeSource::claude;
    // No Conflicts or In progress rows appear while there are none.
    EXPECT_EQ(rows(WorktreeDetailValue(worktree).gitStateRows()),
              (QStringList{"Branch=detached at 0123456", "HEAD=0123456789ab", "Tracked changes=2", "Staged=5",
                           "Untracked files=3", "Size=" + ByteFormatting::estimatedString(0), "Last activity=Never",
                           "Source=Claude"}));

    // A HEAD shorter than twelve characters is shown whole.
    worktree.headSHA = QStringLiteral("abc");
    worktree.status.conflictedCount = 1;
    worktree.operationInProgress = GitOperationInProgress::rebase;
    const QStringList shown = rows(WorktreeDetailValue(worktree).gitStateRows());
    EXPECT_TRUE(shown.contains("HEAD=abc"));
    EXPECT_TRUE(shown.contains("Conflicts=1"));
    EXPECT_TRUE(shown.contains("In progress=rebase"));
}

TEST(WorktreeDetailValue, IgnoredEntriesHintKnownRebuildableNamesUncheckedFoldersAndLinks)
{
    Worktree worktree = linked();
    // Every entry gets the same 2048-byte size, so only the name, class, folder flag and link
    // fields vary.
    auto entry = [](const QString& name, IgnoredEntryClass kind, bool folder) {
        IgnoredEntry made;
        made.name = name;
        made.relativePath = name;
        made.classification = kind;
        made.isDirectory = folder;
        made.sizeBytes = 2048;
        return made;
    };
    worktree.ignoredEntries = {
        entry(QStringLiteral("node_modules"), IgnoredEntryClass::rebuildable, true),
        entry(QStringLiteral(".env"), IgnoredEntryClass::sensitive, false),
        entry(QStringLiteral("generated-stuff"), IgnoredEntryClass::rebuildable, true),
        entry(QStringLiteral("target"), IgnoredEntryClass::unknown, true),
        entry(QStringLiteral("scratch"), IgnoredEntryClass::unknown, true),
        entry(QStringLiteral(".env.local"), IgnoredEntryClass::sensitive, false),
        entry(QStringLiteral("keys/deploy"), IgnoredEntryClass::sensitive, false),
    };
    worktree.ignoredEntries[4].contentsUnchecked = true;
    worktree.ignoredEntries[5].linkTarget = QStringLiteral("config/local.env");
    // Named plainly, sensitive because a link with a secret's name leads to it.
    worktree.ignoredEntries[6].linkedFrom = QStringLiteral("id_rsa");
    const QVariantList entries = WorktreeDetailValue(worktree).ignoredEntries();
    ASSERT_EQ(entries.size(), 7);
    QStringList hints;
    for (const QVariant& item : entries)
        hints.append(item.toMap().value(QStringLiteral("hint")).toString());
    // Only node_modules gets a rebuild hint, although generated-stuff is also rebuildable.
    // Sensitive or unknown entries with no flags get none. The unchecked flag, a link target and a
    // linked-from name each give their own hint.
    EXPECT_EQ(hints, (QStringList{"Rebuilt by npm install / pnpm install / yarn.", "", "", "",
                                  "Not fully checked for sensitive files.", "A link to config/local.env.",
                                  "What the link id_rsa leads to."}));
    EXPECT_EQ(entries[1].toMap().value(QStringLiteral("classTitle")), QStringLiteral("Sensitive"));
    // Sizes are shown as estimates.
    EXPECT_EQ(entries[0].toMap().value(QStringLiteral("sizeText")), ByteFormatting::estimatedString(2048));
}

TEST(WorktreeDetailValue, RemoteRowsAndThePullRequest)
{
    Worktree worktree = linked(openPullRequest);
    worktree.tracking.upstreamBranch = QStringLiteral("origin/feature");
    worktree.tracking.ahead = 2;
    worktree.tracking.behind = 1;
    worktree.pullRequest = PullRequestInfo{};
    worktree.pullRequest->number = 12;
    worktree.pullRequest->state = PullRequestState::draft;
    worktree.pullRequest->title = QStringLiteral("Never shown");
    worktree.pullRequest->url = QStringLiteral("https://github.com/o/r/pull/12");

    // Without remotes only the sentence is shown, whatever the tracking facts say.
    const WorktreeDetailValue lonely(worktree);
    // The pull request is set, yet with no remotes there is no title either.
    EXPECT_FALSE(lonely.hasRemotes());
    EXPECT_TRUE(lonely.remoteRows().isEmpty());
    EXPECT_EQ(lonely.pullRequestTitle(), QString());

    worktree.remotes = {GitRemote{QStringLiteral("origin"), QStringLiteral("git@github.com:o/r.git"), QStringLiteral("git@github.com:o/r.git")},
                        GitRemote{QStringLiteral("local"), QStringLiteral("/srv/git/r.git"), QStringLiteral("/srv/git/r.git")}};
    const WorktreeDetailValue detail(worktree);
    // A GitHub SSH address is shown as its host and a local path as it is. The upstream,
    // ahead/behind and unverified remote rows follow the remotes.
    EXPECT_EQ(rows(detail.remoteRows()), (QStringList{"origin=github.com", "local=/srv/git/r.git", "Upstream=origin/feature",
                                                      "Ahead / behind=2 / 1", "Commits on the remote=Not verified"}));
    // Only the number and state are shown; the pull request's own title never appears.
    EXPECT_EQ(detail.pullRequestTitle(), QStringLiteral("#12 \u00B7 Draft"));
    EXPECT_EQ(detail.pullRequestUrl(), QStringLiteral("https://github.com/o/r/pull/12"));

    // The default branch gets a row once it is known, and the last row turns to Yes when HEAD is
    // on the remote.
    worktree.tracking.defaultBranch = QStringLiteral("main");
    worktree.tracking.headIsRemotelyPreserved = true;
    const QStringList shown = rows(WorktreeDetailValue(worktree).remoteRows());
    EXPECT_TRUE(shown.contains("Default branch=main"));
    EXPECT_EQ(shown.last(), "Commits on the remote=Yes");
}
