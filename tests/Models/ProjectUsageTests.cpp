/*
 * Tests how ProjectUsage::rollUp gathers worktrees into one project per standardized repository
 * root. It orders worktrees inside a project and orders projects against each other, and it sums
 * sizes by safety disposition. It also checks SizingProgress::fraction. Each test builds worktrees
 * with sampleWorktree and reads back the rolled-up totals and counts, so every expected number
 * follows from the sizes passed in.
 */
#include "Models/ProjectUsage.h"
#include "Models/SizingProgress.h"
#include "Support/SampleWorktree.h"

#include <gtest/gtest.h>

namespace {

using enum WorktreeSafety;

// Reduces each worktree to the last segment of its path so that order can be compared as short
// strings; the expected lists show this segment matching sampleWorktree's second argument.
QStringList names(const QList<Worktree>& worktrees)
{
    QStringList list;
    for (const Worktree& item : worktrees)
        list.append(item.path.section('/', -1));
    return list;
}

TEST(ProjectUsage, EmptyInputGivesNoProjects)
{
    EXPECT_TRUE(ProjectUsage::rollUp({}).isEmpty());
}

// Three different spellings standardize to /src/app, so all four worktrees land in one project.
// The main worktree comes first, then the rest by size descending: big at 500, then the two
// 10-byte worktrees in input order. The total is 10 + 500 + 100 + 10 = 620, and every worktree but
// main counts as linked.
TEST(ProjectUsage, GroupsBySpelledRootMainFirstThenLargest)
{
    const QList<Worktree> input{
        sampleWorktree("/src/app", "small", 10),
        sampleWorktree("/src/./app/", "big", 500),
        sampleWorktree("/src/lib/../app", "main", 100, mainWorktree, true),
        sampleWorktree("/src/app", "tie", 10),
    };
    const auto projects = ProjectUsage::rollUp(input);
    ASSERT_EQ(projects.size(), 1);
    const ProjectUsage& project = projects.first();
    EXPECT_EQ(project.repositoryRoot, "/src/app"); // as the first worktree gave it
    EXPECT_EQ(project.id(), "/src/app");
    EXPECT_EQ(project.name, "app");
    EXPECT_EQ(names(project.worktrees), (QStringList{"main", "big", "small", "tie"}));
    EXPECT_EQ(project.worktreeCount(), 4);
    EXPECT_EQ(project.linkedWorktreeCount(), 3);
    EXPECT_EQ(project.totalBytes(), 620);
}

// Each case pairs a 1000-byte main worktree with one 30-byte linked worktree. The linked 30 bytes
// count as reclaimable only for cleanMerged and remotelyPreserved, and count toward attention only
// for committedButUnpushed and manualReview. The total stays 1030 in every case.
TEST(ProjectUsage, DispositionsDecideReclaimableAndAttention)
{
    struct Case {
        WorktreeSafety safety;
        bool reclaimable;
        bool attention;
    };
    const QList<Case> cases{
        {cleanMerged, true, false},           // safe to clean
        {remotelyPreserved, true, false},     // preserved remotely
        {committedButUnpushed, false, true},  // preserve first
        {manualReview, false, true},          // needs review
        {activeOrLocked, false, false},       // in use
        {inaccessible, false, false},         // cannot clean
    };
    for (const Case& testCase : cases) {
        const auto project = ProjectUsage::rollUp({sampleWorktree("/r", "main", 1000, mainWorktree, true),
                                                   sampleWorktree("/r", "linked", 30, testCase.safety)})
                                 .first();
        // Streaming the raw name labels any failure with the verdict that caused it.
        EXPECT_EQ(project.reclaimableBytes(), testCase.reclaimable ? 30 : 0) << toRaw(testCase.safety).toStdString();
        EXPECT_EQ(project.needsAttentionCount(), testCase.attention ? 1 : 0) << toRaw(testCase.safety).toStdString();
        EXPECT_EQ(project.totalBytes(), 1030);
    }

    // Pinned or main: counted in the total only.
    Worktree pinned = sampleWorktree("/r", "pinned", 40, cleanDisposable);
    // The pinned flag keeps an otherwise disposable worktree out of reclaimable bytes. safeMain
    // shows that a main worktree stays out even with a clean verdict, so only free's 2 of the 1000
    // + 40 + 2 = 1042 bytes are reclaimable.
    pinned.isPinned = true;
    Worktree safeMain = sampleWorktree("/r", "main", 1000, cleanDisposable, true);
    const auto project =
        ProjectUsage::rollUp({safeMain, pinned, sampleWorktree("/r", "free", 2, cleanDisposable)}).first();
    EXPECT_EQ(project.totalBytes(), 1042);
    EXPECT_EQ(project.reclaimableBytes(), 2);

    // A project that holds only its main worktree has nothing linked, nothing reclaimable and
    // nothing to review.
    const auto alone = ProjectUsage::rollUp({sampleWorktree("/solo", "main", 5, mainWorktree, true)}).first();
    EXPECT_EQ(alone.linkedWorktreeCount(), 0);
    EXPECT_EQ(alone.reclaimableBytes(), 0);
    EXPECT_EQ(alone.needsAttentionCount(), 0);
}

// Projects sort by total bytes descending: 2000, then the three 100-byte projects, then 5. The
// 100-byte ties sort by name ignoring case, so both alphas precede Beta. The two alphas stay
// separate projects because their roots differ.
TEST(ProjectUsage, ProjectsLargestFirstThenByNameIgnoringCase)
{
    const auto projects = ProjectUsage::rollUp({
        sampleWorktree("/x/Beta", "main", 100, mainWorktree, true),
        sampleWorktree("/x/zeta", "main", 5, mainWorktree, true),
        sampleWorktree("/x/alpha", "main", 100, mainWorktree, true),
        sampleWorktree("/y/alpha", "main", 100, mainWorktree, true),
        sampleWorktree("/x/Zulu", "main", 2000, mainWorktree, true),
    });
    QStringList roots;
    for (const auto& project : projects)
        roots.append(project.repositoryRoot);
    EXPECT_EQ(roots, (QStringList{"/x/Zulu", "/x/alpha", "/y/alpha", "/x/Beta", "/x/zeta"}));
}

// fraction() divides the first value by the second without clamping, so 5 of 4 gives 1.25. A zero
// total counts as complete (1.0) instead of dividing by zero.
TEST(SizingProgress, FractionOfWorktreesSized)
{
    EXPECT_EQ((SizingProgress{0, 0}).fraction(), 1.0);
    EXPECT_EQ((SizingProgress{3, 4}).fraction(), 0.75);
    EXPECT_EQ((SizingProgress{5, 4}).fraction(), 1.25);
    EXPECT_EQ((SizingProgress{0, 4}).fraction(), 0.0);
}

} // namespace
