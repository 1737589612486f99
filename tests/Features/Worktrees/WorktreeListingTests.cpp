/*
 * Checks the helpers that list worktrees. WorktreeListing matches search text, filters by safety
 * disposition and groups by it, while WorktreeListText builds the row and header strings. The
 * worktree helper fills only the path, repository, branch, verdict and size, and paths reduces a
 * result to its paths so that order can be compared.
 */
#include "Features/Worktrees/WorktreeListText.h"
#include "Features/Worktrees/WorktreeListing.h"
#include "Shared/Formatting/ByteFormatting.h"

#include <gtest/gtest.h>

namespace {

using enum WorktreeSafety;

// An empty branch leaves branch unset, as for a detached HEAD.
Worktree worktree(const QString& path, const QString& repository, const QString& branch, WorktreeSafety safety = cleanMerged,
                  qint64 size = 0)
{
    Worktree made;
    made.path = path;
    made.repositoryRoot = QStringLiteral("/src/") + repository;
    made.repositoryName = repository;
    if (!branch.isEmpty())
        made.branch = branch;
    made.safety = safety;
    made.sizeBytes = size;
    return made;
}

QStringList paths(const QList<Worktree>& worktrees)
{
    QStringList list;
    for (const Worktree& item : worktrees)
        list.append(item.path);
    return list;
}

} // namespace

TEST(WorktreeListing, SearchIgnoresCaseKeepsSpacesAndReadsThePathAsStored)
{
    // With its double slash and ./, this path can be matched only as written.
    Worktree detached = worktree(QStringLiteral("/work/Clients//acme/./api-wt"), QStringLiteral("api"), {});
    detached.isDetached = true;
    detached.headSHA = QStringLiteral("0123456789abcdef");
    const Worktree feature = worktree(QStringLiteral("/src/tallow-feature"), QStringLiteral("tallow"), QStringLiteral("feature/Search"));

    struct Case {
        const Worktree& worktree;
        QString search;
        bool matches;
    };
    // Matching ignores case but uses the search text whole, spaces included, against the path and
    // the branch as displayed.
    const Case cases[]{
        {feature, QString(), true},
        {feature, QStringLiteral("TALLOW"), true},
        {feature, QStringLiteral("tallow "), false},           // the trailing space takes part
        {feature, QStringLiteral(" tallow"), false},
        {feature, QStringLiteral("feature/search"), true},     // branch, other case
        {feature, QStringLiteral("tallow-FEAT"), true},        // only the path has it
        {detached, QStringLiteral("clients//ACME/./"), true},  // the path as stored, not standardized
        {detached, QStringLiteral("clients/acme/api-wt"), false},
        {detached, QStringLiteral("DETACHED AT 0123"), true},  // the displayed branch
        {detached, QStringLiteral("0123456789"), false},       // the full HEAD is not shown
    };
    // A detached worktree is searched by its shown branch, detached at 0123456, so ten hex digits
    // of HEAD find nothing.
    for (const Case& test : cases)
        EXPECT_EQ(WorktreeListing::matchesSearch(test.worktree, test.search), test.matches) << qPrintable(test.search);
}

TEST(WorktreeListing, FilterAndSearchKeepTheModelsOrder)
{
    const QList<Worktree> all{
        worktree(QStringLiteral("/src/b/one"), QStringLiteral("b"), QStringLiteral("main"), manualReview),
        worktree(QStringLiteral("/src/a/two"), QStringLiteral("a"), QStringLiteral("x"), cleanMerged),
        worktree(QStringLiteral("/src/a/three"), QStringLiteral("a"), QStringLiteral("y"), submoduleRequiresReview),
    };
    // No disposition and no search keep every worktree, in input order.
    EXPECT_EQ(paths(WorktreeListing::filtered(all, std::nullopt, {})), paths(all));
    // manualReview and submoduleRequiresReview both count as needing review, and the result keeps
    // the input's order.
    EXPECT_EQ(paths(WorktreeListing::filtered(all, SafetyDisposition::needsReview, {})),
              (QStringList{"/src/b/one", "/src/a/three"}));
    // A/T matches both /src/a/three and /src/a/two when case is ignored, but two is cleanMerged
    // and already filtered out.
    EXPECT_EQ(paths(WorktreeListing::filtered(all, SafetyDisposition::needsReview, QStringLiteral("A/T"))),
              QStringList{"/src/a/three"});
    EXPECT_TRUE(WorktreeListing::filtered(all, SafetyDisposition::inUse, {}).isEmpty());
}

TEST(WorktreeListing, DispositionGroupsFollowRankAndSortStablyBySize)
{
    const QList<Worktree> all{
        worktree(QStringLiteral("/w/inUse"), QStringLiteral("r"), QStringLiteral("a"), activeOrLocked, 5),
        worktree(QStringLiteral("/w/review-small"), QStringLiteral("r"), QStringLiteral("b"), manualReview, 1),
        worktree(QStringLiteral("/w/tie-first"), QStringLiteral("r"), QStringLiteral("c"), cleanMerged, 7),
        worktree(QStringLiteral("/w/review-big"), QStringLiteral("r"), QStringLiteral("d"), unsupportedRemote, 9),
        worktree(QStringLiteral("/w/tie-second"), QStringLiteral("r"), QStringLiteral("e"), cleanDisposable, 7),
        worktree(QStringLiteral("/w/main"), QStringLiteral("r"), QStringLiteral("f"), mainWorktree, 100),
        worktree(QStringLiteral("/w/huge-safe"), QStringLiteral("r"), QStringLiteral("g"), cleanDisposable, 8'000'000'000),
    };
    // The groups come in a fixed rank order: safe to clean, needs review, in use, cannot clean.
    const QList<WorktreeListing::DispositionGroup> groups = WorktreeListing::groupedByDisposition(all);
    QList<SafetyDisposition> order;
    for (const auto& group : groups)
        order.append(group.disposition);
    EXPECT_EQ(order, (QList<SafetyDisposition>{SafetyDisposition::safeToClean, SafetyDisposition::needsReview,
                                               SafetyDisposition::inUse, SafetyDisposition::cannotClean}));
    // Largest first; the two 7-byte worktrees keep their input order.
    EXPECT_EQ(paths(groups[0].items), (QStringList{"/w/huge-safe", "/w/tie-first", "/w/tie-second"}));
    EXPECT_EQ(paths(groups[1].items), (QStringList{"/w/review-big", "/w/review-small"}));
    // No worktrees, no groups.
    EXPECT_TRUE(WorktreeListing::groupedByDisposition({}).isEmpty());
}

TEST(WorktreeListText, RowTexts)
{
    Worktree row = worktree(QStringLiteral("/src/app-x"), QStringLiteral("app"), QStringLiteral("feature"), dirtyTrackedChanges,
                            1'500'000);
    EXPECT_EQ(WorktreeListText::pullRequest(row), QString());
    // Repository, branch, verdict title and size, joined by commas; dirtyTrackedChanges reads as
    // Preserve first.
    EXPECT_EQ(WorktreeListText::rowAccessibilityLabel(row),
              QStringLiteral("app, feature, Preserve first, ") + ByteFormatting::string(1'500'000));
    // The label uses the exact size, without the ~ mark of an estimate.
    EXPECT_FALSE(WorktreeListText::rowAccessibilityLabel(row).contains(QLatin1Char('~')));
    row.pullRequest = PullRequestInfo{};
    row.pullRequest->number = 12;
    row.pullRequest->state = PullRequestState::draft;
    row.pullRequest->title = QStringLiteral("Never shown");
    // The PR number and state only; the title is left out.
    EXPECT_EQ(WorktreeListText::pullRequest(row), QStringLiteral("PR #12 Draft"));
}

TEST(WorktreeListText, HeaderTexts)
{
    struct Case {
        int count;
        QString countText;
        QString linkedText;
        QString attentionText;
    };
    // A count of zero gives empty linked and attention texts; any other count is prefixed with a
    // middle dot.
    const Case cases[]{
        {0, "0 worktrees", "", ""},
        {1, "1 worktree", "\u00B7 1 linked", "\u00B7 1 need attention"},
        {3, "3 worktrees", "\u00B7 3 linked", "\u00B7 3 need attention"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(WorktreeListText::worktreeCount(test.count), test.countText);
        EXPECT_EQ(WorktreeListText::linked(test.count), test.linkedText);
        EXPECT_EQ(WorktreeListText::needAttention(test.count), test.attentionText);
    }
    // Nothing to reclaim, or a negative total, shows nothing.
    EXPECT_EQ(WorktreeListText::reclaimable(0), QString());
    EXPECT_EQ(WorktreeListText::reclaimable(-5), QString());
    EXPECT_EQ(WorktreeListText::reclaimable(2048),
              QStringLiteral("\u00B7 ") + ByteFormatting::estimatedString(2048) + QStringLiteral(" reclaimable"));

    ProjectUsage single{QStringLiteral("/src/app"), QStringLiteral("app"),
                        {worktree(QStringLiteral("/src/app"), QStringLiteral("app"), QStringLiteral("main"), mainWorktree, 4096)}};
    // The project name, its exact total size and the worktree count.
    EXPECT_EQ(WorktreeListText::headerAccessibilityLabel(single),
              QStringLiteral("app, ") + ByteFormatting::string(4096) + QStringLiteral(" total, 1 worktrees"));
}
