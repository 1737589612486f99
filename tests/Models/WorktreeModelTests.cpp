/*
 * Tests the worktree model and its enumerations. For every safety verdict it checks the raw
 * string, explanation, disposition and permanent protection. It also checks the order and titles
 * of dispositions, how a worktree's source is detected from its path, and Worktree's identity,
 * branch label, ignored-entry filters and reclaimable bytes. Finally it checks IgnoredEntry's JSON
 * form, where unset optionals and default flags are left out and an unknown classification rejects
 * the entry. Raw strings are matched exactly throughout.
 */
#include "Models/IgnoredEntry.h"
#include "Models/SafetyDisposition.h"
#include "Models/Worktree.h"
#include "Models/WorktreeSafety.h"
#include "Models/WorktreeSource.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Builds an entry whose relative path equals its name and whose size is 1, so entries differ only
// by name and classification.
IgnoredEntry entry(const QString& name, IgnoredEntryClass classification)
{
    return {.name = name, .relativePath = name, .sizeBytes = 1, .classification = classification};
}

// Covers all 18 verdicts. Each raw string parses back to itself and each verdict has an
// explanation. Only activeOrLocked maps to inUse, and exactly mainWorktree, bareRepository and
// inaccessible are permanently protected.
TEST(WorktreeSafety, EveryVerdictHasOneDispositionAndItsCaseNameAsRawValue)
{
    const auto cases = allCases<WorktreeSafety>();
    ASSERT_EQ(cases.size(), 18u);
    for (const auto safety : cases) {
        EXPECT_EQ(fromRaw<WorktreeSafety>(toRaw(safety)), safety);
        EXPECT_FALSE(explanation(safety).isEmpty());
        EXPECT_EQ(disposition(safety) == SafetyDisposition::inUse, safety == WorktreeSafety::activeOrLocked);
        EXPECT_EQ(isPermanentlyProtected(safety), safety == WorktreeSafety::mainWorktree
                                                      || safety == WorktreeSafety::bareRepository
                                                      || safety == WorktreeSafety::inaccessible);
    }
    EXPECT_EQ(toRaw(WorktreeSafety::mainWorktree), "mainWorktree");
    // Raw values are the case names exactly, so a capitalized or hyphenated spelling does not
    // parse.
    EXPECT_EQ(fromRaw<WorktreeSafety>("MainWorktree"), std::nullopt);
    EXPECT_EQ(fromRaw<WorktreeSafety>("main-worktree"), std::nullopt);

    EXPECT_EQ(explanation(WorktreeSafety::mainWorktree),
              "This is the repository's main checkout. Tallowmere never removes it.");
    EXPECT_EQ(explanation(WorktreeSafety::committedButUnpushed), "It has commits that exist only on this computer.");
    EXPECT_EQ(disposition(WorktreeSafety::openPullRequest), SafetyDisposition::preservedRemotely);
    EXPECT_EQ(disposition(WorktreeSafety::unsupportedRemote), SafetyDisposition::needsReview);
    EXPECT_EQ(disposition(WorktreeSafety::detachedWithUniqueCommits), SafetyDisposition::preserveFirst);
}

// A stable sort on sortRank alone yields the display order of dispositions. It puts needsReview
// ahead of inUse and the cannot-clean disposition last.
TEST(SafetyDisposition, SortRankOrdersNeedsReviewBeforeInUse)
{
    std::vector<SafetyDisposition> dispositions(allCases<SafetyDisposition>().begin(),
                                                allCases<SafetyDisposition>().end());
    std::ranges::stable_sort(dispositions, {}, [](SafetyDisposition d) { return sortRank(d); });
    QStringList titles;
    for (const auto d : dispositions)
        titles << title(d);
    EXPECT_EQ(titles, QStringList({"Safe to clean", "Preserved remotely", "Preserve first", "Needs review", "In use",
                                   "Cannot clean"}));
    EXPECT_EQ(symbolName(SafetyDisposition::inUse), "person.fill.checkmark");
    EXPECT_EQ(fromRaw<SafetyDisposition>("needsReview"), SafetyDisposition::needsReview);
}

// The agent source applies only when the path runs through the agent folder's worktrees subfolder.
// The agent folder with another subfolder, as in the third path, stays generic. There are three
// sources in all.
TEST(WorktreeSource, ClaudeWhenThePathHoldsTheAgentFolder)
{
    EXPECT_EQ(worktreeSourceForPath("/src/app/.claude/worktrees/fix-1"), WorktreeSource::claude);
    EXPECT_EQ(worktreeSourceForPath("/src/app-feature"), WorktreeSource::generic);
    EXPECT_EQ(worktreeSourceForPath("/src/.claude/other"), WorktreeSource::generic);
    EXPECT_EQ(title(WorktreeSource::claude), "Claude");
    EXPECT_EQ(allCases<WorktreeSource>().size(), 3u);
}

// id() standardizes the path, dropping . and .. segments and the trailing slash, so both spellings
// share an id. Equality still compares the stored path, so the two values differ.
TEST(Worktree, IdentityIsTheStandardizedPath)
{
    Worktree a{.path = "/src/./app"};
    Worktree b{.path = "/src/other/../app/"};
    EXPECT_EQ(a.id(), "/src/app");
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b); // equality still compares the path as listed
}

// A non-empty branch name wins even for a detached or bare worktree. Without one, a detached
// worktree that has a head shows "detached at" plus at most seven characters of it. With no head,
// a bare worktree shows "bare" and anything else shows "unknown", as does an attached worktree
// with an empty branch.
TEST(Worktree, DisplayBranch)
{
    const QString sha = "0123456789abcdef0123456789abcdef01234567";
    struct Case {
        std::optional<QString> branch;
        bool detached;
        std::optional<QString> head;
        bool bare;
        const char* expected;
    };
    const Case cases[]{
        {"feature/x", true, sha, true, "feature/x"},
        {"", false, sha, false, "unknown"},
        {"", true, sha, false, "detached at 0123456"},
        {std::nullopt, true, "abc", false, "detached at abc"},
        {std::nullopt, true, "", false, "detached at "},
        {std::nullopt, true, std::nullopt, true, "bare"},
        {std::nullopt, true, std::nullopt, false, "unknown"},
    };
    for (const auto& c : cases) {
        Worktree worktree{.branch = c.branch, .isDetached = c.detached, .headSHA = c.head};
        worktree.isBare = c.bare;
        EXPECT_EQ(worktree.displayBranch(), c.expected);
    }
}

// With no ignored entries every filter is empty and reclaimableBytes equals the full size of 1234,
// here on a main worktree. Each filter then keeps only its class, in listed order.
TEST(Worktree, IgnoredEntriesByClassAndReclaimableBytes)
{
    Worktree worktree{.path = "/w", .isMain = true, .sizeBytes = 1234, .safety = WorktreeSafety::mainWorktree};
    EXPECT_TRUE(worktree.sensitiveIgnoredEntries().isEmpty());
    EXPECT_TRUE(worktree.rebuildableIgnoredEntries().isEmpty());
    EXPECT_TRUE(worktree.unknownIgnoredEntries().isEmpty());
    EXPECT_EQ(worktree.reclaimableBytes(), 1234);

    worktree.ignoredEntries = {entry(".env", IgnoredEntryClass::sensitive), entry("dist", IgnoredEntryClass::rebuildable),
                               entry("data", IgnoredEntryClass::unknown), entry("id_rsa", IgnoredEntryClass::sensitive)};
    EXPECT_EQ(worktree.sensitiveIgnoredEntries(),
              QList<IgnoredEntry>({worktree.ignoredEntries[0], worktree.ignoredEntries[3]}));
    EXPECT_EQ(worktree.rebuildableIgnoredEntries(), QList<IgnoredEntry>({worktree.ignoredEntries[1]}));
    EXPECT_EQ(worktree.unknownIgnoredEntries(), QList<IgnoredEntry>({worktree.ignoredEntries[2]}));
}

// Fields are encoded under their own names, with the classification as its raw string. The size
// one above 2^53 must come back unchanged.
TEST(IgnoredEntry, EncodesWithFieldNamesAndRejectsUnknownClasses)
{
    IgnoredEntry withDate = entry("node_modules", IgnoredEntryClass::rebuildable);
    withDate.isDirectory = true;
    withDate.sizeBytes = 9'007'199'254'740'993; // beyond a double's exact range
    withDate.modifiedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const QJsonObject json = withDate.toJson();
    EXPECT_EQ(json.value("classification").toString(), "rebuildable");
    EXPECT_EQ(json.value("modifiedAt").toString(), "2026-01-02T03:04:05Z");
    EXPECT_EQ(IgnoredEntry::fromJson(json), withDate);
    EXPECT_EQ(withDate.id(), "node_modules");

    // An undated entry has no modifiedAt key. contentsUnchecked is written only once set to true,
    // and sizeIsMeasured only once set to false.
    const IgnoredEntry undated = entry("notes", IgnoredEntryClass::unknown);
    EXPECT_FALSE(undated.toJson().contains("modifiedAt"));
    EXPECT_FALSE(undated.toJson().contains("contentsUnchecked"));
    EXPECT_FALSE(undated.toJson().contains("sizeIsMeasured"));
    EXPECT_EQ(IgnoredEntry::fromJson(undated.toJson()), undated);
    IgnoredEntry unchecked = undated;
    unchecked.contentsUnchecked = true;
    EXPECT_EQ(unchecked.toJson().value("contentsUnchecked"), QJsonValue(true));
    EXPECT_EQ(IgnoredEntry::fromJson(unchecked.toJson()), unchecked);

    IgnoredEntry unmeasured = entry("target", IgnoredEntryClass::rebuildable);
    unmeasured.sizeIsMeasured = false;
    EXPECT_EQ(unmeasured.toJson().value("sizeIsMeasured"), QJsonValue(false));
    EXPECT_EQ(IgnoredEntry::fromJson(unmeasured.toJson()), unmeasured);

    EXPECT_FALSE(undated.toJson().contains("linkTarget"));
    IgnoredEntry linked = entry(".env", IgnoredEntryClass::sensitive);
    linked.linkTarget = "../app/.env";
    EXPECT_EQ(linked.toJson().value("linkTarget"), QJsonValue("../app/.env"));
    EXPECT_EQ(IgnoredEntry::fromJson(linked.toJson()), linked);

    // A capitalized classification is not a known raw value, so decoding the whole entry fails.
    QJsonObject bad = json;
    bad.insert("classification", "Rebuildable");
    EXPECT_EQ(IgnoredEntry::fromJson(bad), std::nullopt);
    EXPECT_EQ(title(IgnoredEntryClass::sensitive), "Sensitive");
}

} // namespace
