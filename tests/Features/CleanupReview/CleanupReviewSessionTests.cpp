/*
 * Tests the cleanup review, from its pure parts up to a live session. CleanupStageRows turns the
 * run's reported stage, and optionally the stages reached, into done, in-progress, pending or
 * skipped rows. CleanupReviewOptions rewrites a plan with the user's toggles, and
 * CleanupReviewText builds the rows and bulleted lines that the review and the receipt show. The
 * session tests build real worktrees with a bare remote and create a CleanupReviewSession over a
 * listed model. They call begin to run the preflight, wait for the phase to settle in review or
 * blocked, then call start and wait for finished, while pool holds and the command runner's gate
 * stop the work at chosen points so the state in between can be checked.
 */
#include "ApplicationModel/ModelTesting.h"

#include "ApplicationModel/Areas/IntegrationsModel.h"
#include "Features/CleanupReview/CleanupReviewOptions.h"
#include "Features/CleanupReview/CleanupReviewSession.h"
#include "Features/CleanupReview/CleanupReviewText.h"
#include "Features/CleanupReview/CleanupStageRows.h"
#include "Services/Cleanup/DraftPullRequest/PullRequestTarget.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Support/GitHubForge.h"
#include "Support/GitWorktreeFixture.h"
#include "Support/IgnoredEntries.h"
#include "Support/OwnFilter.h"
#include "Support/RowName.h"
#include "Support/StandInSsh.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Keeps every thread of a pool busy until released: what is asked of the pool meanwhile waits
// behind it, so it cannot answer before the test has looked (on a busy machine it otherwise may,
// and then its answer arrives within the call that asked).
class PoolHold {
public:
    // One task per pool thread, counted by maxThreadCount at construction; with four threads, four
    // tasks each block on the semaphore until release. The gate is captured by value, so each task
    // shares ownership of the semaphore.
    explicit PoolHold(QThreadPool& pool) : m_threads(pool.maxThreadCount())
    {
        for (int thread = 0; thread < m_threads; ++thread)
            pool.start([gate = m_gate] { gate->acquire(); });
    }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;
    // After an explicit release the count is zero, so releasing again here adds nothing. Without
    // this release, a test that ended early would leave the pool's threads blocked.
    ~PoolHold() { release(); }

    void release()
    {
        // One permit for each blocked task; m_threads drops to zero so that a second release adds
        // none.
        m_gate->release(m_threads);
        m_threads = 0;
    }

private:
    // Shared, so the semaphore outlives the PoolHold for tasks that are still waking up after it
    // is destroyed.
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    int m_threads;
};

// Takes one field from each map; a line that lacks the key gives an empty string. Tests pass "id"
// to read entry names instead of the text.
QStringList reviewTexts(const QVariantList& lines, const QString& key = QStringLiteral("text"))
{
    QStringList texts;
    for (const QVariant& line : lines)
        texts.append(line.toMap().value(key).toString());
    return texts;
}

// "label=value" per row, in order.
QStringList reviewRows(const QVariantList& rows)
{
    QStringList texts;
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        texts.append(map.value(QStringLiteral("label")).toString() + QLatin1Char('=') + map.value(QStringLiteral("value")).toString());
    }
    return texts;
}

} // namespace

TEST(CleanupStageRowsTest, EachRowFollowsTheLastReportedStage)
{
    QStringList titles;
    // visibleStages gives the checklist order: eleven rows, from preflight to completed.
    for (const CleanupStage stage : CleanupStageRows::visibleStages())
        titles.append(title(stage));
    EXPECT_EQ(titles, (QStringList{"Checking the worktree", "Creating the recovery branch", "Staging reviewed files", "Committing",
                                   "Pushing to the remote", "Opening a draft pull request", "Verifying the remote copy",
                                   "Copying local-only files to the Recovery Vault", "Removing the worktree", "Verifying removal",
                                   "Completed"}));

    // One letter per row, top to bottom: done, in progress, pending.
    struct Case {
        const char* name;
        std::optional<CleanupStage> active;
        const char* rows;
    };
    // Without a history, a row's state follows its position relative to the active stage. With
    // pushing, the fifth row, the four rows before it are done. Going back to the pull request
    // marks the verify row after it pending again. Stages that have no row, failed included, leave
    // every row pending.
    const QList<Case> cases = {
        {"no run", std::nullopt, "PPPPPPPPPPP"},
        {"preparing has no row", CleanupStage::preparing, "PPPPPPPPPPP"},
        {"first stage", CleanupStage::preflight, "IPPPPPPPPPP"},
        {"pushing", CleanupStage::pushing, "DDDDIPPPPPP"},
        {"verified before the pull request", CleanupStage::verifyingRemote, "DDDDDDIPPPP"},
        {"going back to the pull request", CleanupStage::creatingPullRequest, "DDDDDIPPPPP"},
        {"skipped stages count as done", CleanupStage::archivingLocalFiles, "DDDDDDDIPPP"},
        {"completed", CleanupStage::completed, "DDDDDDDDDDI"},
        {"failed", CleanupStage::failed, "PPPPPPPPPPP"},
        {"rescanning has no row", CleanupStage::rescanningStorage, "PPPPPPPPPPP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        for (const CleanupStage stage : CleanupStageRows::visibleStages()) {
            // This overload gets only the active stage, and no case expects S from it.
            switch (CleanupStageRows::state(stage, c.active)) {
            case CleanupStageRows::State::done:
                shown += QLatin1Char('D');
                break;
            case CleanupStageRows::State::inProgress:
                shown += QLatin1Char('I');
                break;
            case CleanupStageRows::State::pending:
                shown += QLatin1Char('P');
                break;
            case CleanupStageRows::State::skipped:
                shown += QLatin1Char('S');
                break;
            }
        }
        EXPECT_EQ(shown, QString::fromLatin1(c.rows));
    }
}

// A row the run went past without reporting it is skipped, never ticked off: no draft opened,
// nothing preserved, nothing kept in the vault.
TEST(CleanupStageRowsTest, ARowTheRunWentPastWithoutReportingIsSkipped)
{
    using enum CleanupStage;
    struct Case {
        const char* name;
        std::vector<CleanupStage> reached;
        const char* rows;
    };
    // The last stage reached is the active one, and a visible row before it that was never reached
    // is skipped. In "pushed without a commit", staging and committing lie before pushing but were
    // not reported, so they read S while the branch row reads D.
    const QList<Case> cases = {
        {"without a draft", {preflight, creatingRecoveryBranch, staging, committing, pushing, verifyingRemote, archivingLocalFiles},
         "DDDDDSDIPPP"},
        {"with a draft", {preflight, creatingRecoveryBranch, staging, committing, pushing, verifyingRemote, creatingPullRequest,
                          archivingLocalFiles},
         "DDDDDDDIPPP"},
        {"nothing to preserve or to keep", {preflight, removingWorktree}, "DSSSSSSSIPP"},
        {"pushed without a commit", {preflight, creatingRecoveryBranch, pushing}, "DDSSIPPPPPP"},
        {"reported first", {preflight}, "IPPPPPPPPPP"},
    };
    // Keyed by the raw name that toRaw gives each state.
    const QHash<QString, QChar> letter{{"done", u'D'}, {"inProgress", u'I'}, {"pending", u'P'}, {"skipped", u'S'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        // reached.back() is passed as the active stage and the whole list as the history.
        for (const CleanupStage stage : CleanupStageRows::visibleStages())
            shown += letter.value(CleanupStageRows::toRaw(CleanupStageRows::state(stage, c.reached.back(), c.reached)));
        EXPECT_EQ(shown, QString::fromLatin1(c.rows));
    }
    EXPECT_EQ(CleanupStageRows::accessibilityValue(CleanupStageRows::State::skipped), "Skipped");
}

TEST(CleanupReviewOptionsTest, TheOptionsReplaceThePlansChoices)
{
    Worktree worktree;
    worktree.status.changedPaths = {"src/a.c"};
    worktree.status.untrackedPaths = {"notes.txt"};
    // big.pem is 2^40 bytes (1 TiB); applied still archives it, so the options do not drop an
    // entry for its size.
    worktree.ignoredEntries = {ignoredEntry(".env", IgnoredEntryClass::sensitive, 10),
                               ignoredEntry("secrets", IgnoredEntryClass::sensitive, 10, true),
                               ignoredEntry("big.pem", IgnoredEntryClass::sensitive, qint64(1) << 40),
                               ignoredEntry("node_modules", IgnoredEntryClass::rebuildable, 10, true)};
    CleanupPlan plan;
    plan.worktree = worktree;
    plan.trackedPathsToCommit = {"src/a.c"};
    plan.untrackedPathsToCommit = {"other.txt"};
    // The plan's own archive holds only .env and its untracked list holds other.txt; the cases
    // show the options rebuilding both from the worktree.
    plan.filesToArchive = {worktree.ignoredEntries[0]};
    plan.recoveryBranch = "tallowmere/recovery/x";
    plan.createPullRequest = true;

    struct Case {
        const char* name;
        CleanupReviewOptions options;
        bool signedIn;
        QStringList untracked;
        QStringList archived;
        bool pullRequest;
    };
    // The option fields, in order: include untracked files, copy sensitive entries to the vault,
    // create a pull request, and the commit message.
    const QList<Case> cases = {
        {"everything on", {true, true, true, "  padded  "}, true, {"notes.txt"}, {".env", "secrets", "big.pem"}, true},
        {"untracked off", {false, true, true, "m"}, true, {}, {".env", "secrets", "big.pem"}, true},
        {"vault off drops the plan's own selection", {true, false, true, "m"}, true, {"notes.txt"}, {}, true},
        {"pull request without a signed-in host", {true, true, true, "m"}, false, {"notes.txt"}, {".env", "secrets", "big.pem"}, false},
        {"pull request off", {true, true, false, ""}, true, {"notes.txt"}, {".env", "secrets", "big.pem"}, false},
    };
    // Every case keeps the tracked paths and the branch. The archive gets every sensitive ignored
    // entry and never the rebuildable node_modules, and the message passes through untrimmed, "
    // padded  " included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // signedIn false turns the pull request off even when the option asks for it.
        const CleanupPlan run = c.options.applied(plan, c.signedIn);
        EXPECT_EQ(run.trackedPathsToCommit, QStringList{"src/a.c"});
        EXPECT_EQ(run.untrackedPathsToCommit, c.untracked);
        QStringList archived;
        for (const IgnoredEntry& entry : run.filesToArchive)
            archived.append(entry.name);
        EXPECT_EQ(archived, c.archived);
        EXPECT_EQ(run.createPullRequest, c.pullRequest);
        EXPECT_EQ(run.commitMessage, c.options.commitMessage);
        EXPECT_EQ(run.recoveryBranch, plan.recoveryBranch);
    }
}

TEST(CleanupReviewOptionsTest, ABlankMessageStopsOnlyARunThatWouldCommit)
{
    CleanupPlan plan;
    // The plan is two commits ahead, yet the last case starts with a blank message: only paths to
    // commit call for one.
    plan.worktree.status.untrackedPaths = {"notes.txt"};
    plan.worktree.tracking.ahead = 2;
    struct Case {
        const char* name;
        QStringList tracked;
        bool includeUntracked;
        QString message;
        bool allowed;
    };
    // Whitespace alone counts as blank, and untracked files need a message only while they are
    // included.
    const QList<Case> cases = {
        {"tracked changes, blank", {"a.c"}, true, "", false},
        {"tracked changes, spaces", {"a.c"}, false, " \t\n", false},
        {"tracked changes, message", {"a.c"}, true, " fix ", true},
        {"untracked files, blank", {}, true, "", false},
        {"untracked files left out, blank", {}, false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plan.trackedPathsToCommit = c.tracked;
        CleanupReviewOptions options;
        options.includeUntracked = c.includeUntracked;
        options.commitMessage = c.message;
        EXPECT_EQ(options.allowsStart(plan), c.allowed);
        // For these plans, lacksCommitMessage is exactly the negation of allowsStart.
        EXPECT_EQ(options.lacksCommitMessage(plan), !c.allowed);
    }
}

TEST(CleanupReviewOptionsTest, LeavingUntrackedFilesOutKeepsTheWorktree)
{
    struct Case {
        const char* name;
        QStringList untrackedPaths;
        int untrackedCount;
        bool includeUntracked;
        bool leaves;
    };
    // A bare count of three, with no paths listed, is still enough to leave files behind; with
    // none at all nothing is left.
    const QList<Case> cases = {
        {"untracked, included", {"notes.txt"}, 1, true, false},
        {"untracked, left out", {"notes.txt"}, 1, false, true},
        {"only counted, left out", {}, 3, false, true},
        {"none, left out", {}, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupPlan plan;
        plan.worktree.status.untrackedPaths = c.untrackedPaths;
        plan.worktree.status.untrackedCount = c.untrackedCount;
        CleanupReviewOptions options;
        options.includeUntracked = c.includeUntracked;
        EXPECT_EQ(options.leavesUntrackedFiles(plan), c.leaves);
    }
}

TEST(CleanupReviewTextTest, TheReviewListsSayWhatHappensToEachEntry)
{
    Worktree worktree;
    worktree.safety = WorktreeSafety::manualReview;
    worktree.status.stagedCount = 2;
    worktree.status.modifiedCount = 3;
    worktree.status.untrackedCount = 4;
    worktree.tracking.ahead = 5;
    // 2,000,000 bytes feeds the reclaim row.
    worktree.sizeBytes = 2'000'000;
    worktree.ignoredEntries = {
        ignoredEntry("node_modules", IgnoredEntryClass::rebuildable, 4096, true),
        ignoredEntry(".env", IgnoredEntryClass::sensitive, 64),
        ignoredEntry("local.sqlite", IgnoredEntryClass::unknown, 9000),
        ignoredEntry("secrets", IgnoredEntryClass::sensitive, 512, true),
        ignoredEntry("vendor-cache", IgnoredEntryClass::rebuildable, 100, true),
        ignoredEntry("dump.pem", IgnoredEntryClass::sensitive, 2048),
    };
    // secrets, the fourth entry, is a folder of three files.
    worktree.ignoredEntries[3].fileCount = 3;

    // Tracked changes adds staged 2 and modified 3 to make 5, and unpushed commits come from
    // ahead, also 5.
    EXPECT_EQ(reviewRows(CleanupReviewText::foundRows(worktree)),
              (QStringList{"Safety=Needs review", "Tracked changes=5", "Untracked files=4", "Unpushed commits=5",
                           "Estimated reclaim=" + ByteFormatting::estimatedString(2'000'000)}));

    const QString s = QStringLiteral(" · ");
    // With a 1024-byte vault limit, only dump.pem (2048 bytes) is too large. At a 2048 limit it
    // fits, so a size equal to the limit is kept. The folder secrets shows its file count.
    EXPECT_EQ(reviewTexts(CleanupReviewText::sensitiveLines(worktree, 1024)),
              (QStringList{"• .env" + s + ByteFormatting::estimatedString(64),
                           "• secrets" + s + ByteFormatting::estimatedString(512) + s + "folder of 3 file(s)",
                           "• dump.pem" + s + ByteFormatting::estimatedString(2048) + s + "too large for the Recovery Vault"}));
    EXPECT_EQ(reviewTexts(CleanupReviewText::sensitiveLines(worktree, 2048)).last(), "• dump.pem" + s + ByteFormatting::estimatedString(2048));
    // The id of each line is the entry's relative path.
    EXPECT_EQ(reviewTexts(CleanupReviewText::sensitiveLines(worktree, 1024), "id"), (QStringList{".env", "secrets", "dump.pem"}));
    Worktree uncounted = worktree;
    // Without a file count, the entry is named only as a folder.
    uncounted.ignoredEntries[3].fileCount.reset();
    EXPECT_EQ(reviewTexts(CleanupReviewText::sensitiveLines(uncounted, 1024)).value(1),
              "• secrets" + s + ByteFormatting::estimatedString(512) + s + "folder");

    // Rebuildable and unknown entries appear in the worktree's order. Only node_modules gets the
    // rebuild hint, so the hint follows the name and not the class. With the vault off, the
    // sensitive entries fall in among them and lose the file count and the too-large note.
    EXPECT_EQ(reviewTexts(CleanupReviewText::disappearingLines(worktree)),
              (QStringList{"• node_modules" + s + ByteFormatting::estimatedString(4096) + " · rebuilt by npm install / pnpm install / yarn",
                           "• local.sqlite" + s + ByteFormatting::estimatedString(9000),
                           "• vendor-cache" + s + ByteFormatting::estimatedString(100)}));
    // Without the Recovery Vault the sensitive entries, the folder's files among them, go too.
    EXPECT_EQ(reviewTexts(CleanupReviewText::disappearingLines(worktree, false)),
              (QStringList{"• node_modules" + s + ByteFormatting::estimatedString(4096) + " · rebuilt by npm install / pnpm install / yarn",
                           "• .env" + s + ByteFormatting::estimatedString(64),
                           "• local.sqlite" + s + ByteFormatting::estimatedString(9000),
                           "• secrets" + s + ByteFormatting::estimatedString(512),
                           "• vendor-cache" + s + ByteFormatting::estimatedString(100),
                           "• dump.pem" + s + ByteFormatting::estimatedString(2048)}));
}

// A link that leads out of the worktree goes as the link: the vault keeps the link, never what it
// points to, and the removal deletes only the link.
TEST(CleanupReviewTextTest, ALinkLeadingOutOfTheWorktreeIsNamedWithItsTarget)
{
    Worktree worktree;
    worktree.ignoredEntries = {
        ignoredEntry(".env", IgnoredEntryClass::sensitive, 0),
        ignoredEntry("node_modules", IgnoredEntryClass::rebuildable, 0),
    };
    // .env points to a sibling checkout by a relative path and node_modules to an absolute folder;
    // both lie outside the worktree.
    worktree.ignoredEntries[0].linkTarget = "../app/.env";
    worktree.ignoredEntries[1].linkTarget = "/srv/shared/node_modules";
    const QString s = QStringLiteral(" · ");
    const QString zero = ByteFormatting::estimatedString(0);

    // Going to the vault, the sensitive link keeps only the link. In the disappearing list, a link
    // says that only the link goes.
    EXPECT_EQ(reviewTexts(CleanupReviewText::sensitiveLines(worktree, 1024)),
              QStringList{"• .env" + s + zero + s + "link to ../app/.env; the vault keeps the link, not what it points to"});
    EXPECT_EQ(reviewTexts(CleanupReviewText::disappearingLines(worktree)),
              QStringList{"• node_modules" + s + zero + s + "link to /srv/shared/node_modules; only the link goes"});
    // With the vault off, .env moves to the disappearing list, first in order, with the same
    // wording.
    EXPECT_EQ(reviewTexts(CleanupReviewText::disappearingLines(worktree, false)).first(),
              "• .env" + s + zero + s + "link to ../app/.env; only the link goes");
}

// A link that leads into the worktree is never said to go alone: what it leads to goes with the
// worktree too (and is listed on its own where git ignores it).
TEST(CleanupReviewTextTest, OnlyALinkLeadingOutOfTheWorktreeGoesAlone)
{
    struct Case {
        const char* name;
        QString relativePath;
        QString target;
        bool alone;
    };
    // The worktree sits at /work/wt/feature, and relative targets resolve from the link's own
    // folder. From config, ../local/.env lands inside, while ../../app/.env lands in /work/wt/app.
    // feature-cache shares the worktree path's text prefix yet lies outside, so being inside means
    // lying under it by whole path components.
    const QList<Case> cases{
        {"a folder beside it", ".secrets", "config/secrets", false},
        {"a file beneath a folder of its own", "config/.env", "../local/.env", false},
        {"the worktree's own path", "dist", "/work/wt/feature/build/dist", false},
        {"the main checkout", ".env", "../app/.env", true},
        {"out of its folder and the worktree", "config/.env", "../../app/.env", true},
        {"a folder of the machine", "node_modules", "/srv/shared/node_modules", true},
        {"a folder whose path begins like the worktree's", "cache", "/work/wt/feature-cache", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Worktree worktree;
        worktree.path = "/work/wt/feature";
        worktree.ignoredEntries = {ignoredEntry(c.relativePath, IgnoredEntryClass::sensitive, 0)};
        worktree.ignoredEntries[0].linkTarget = c.target;
        // Links that lead inside carry no suffix; only links leading out say that only the link
        // goes.
        const QString said = "link to " + c.target + (c.alone ? "; only the link goes" : "");
        // The vault is off for both lists, so the entry appears in each.
        const QStringList sensitive = reviewTexts(CleanupReviewText::sensitiveLines(worktree, 1024, false));
        const QStringList disappearing = reviewTexts(CleanupReviewText::disappearingLines(worktree, false));
        ASSERT_EQ(sensitive.size(), 1);
        ASSERT_EQ(disappearing.size(), 1);
        EXPECT_TRUE(sensitive.first().endsWith(said)) << sensitive.first().toStdString();
        EXPECT_TRUE(disappearing.first().endsWith(said)) << disappearing.first().toStdString();
    }
}

// The sensitive list says of each link what the vault toggle makes of it, as the list of what
// disappears does: kept by the vault as the link, or gone, the link only; an untracked link left
// out of the vault stays (git keeps the worktree for it).
TEST(CleanupReviewTextTest, ASensitiveLinksLineFollowsTheVaultToggle)
{
    Worktree worktree;
    worktree.ignoredEntries = {ignoredEntry(".env", IgnoredEntryClass::sensitive, 0)};
    worktree.ignoredEntries[0].linkTarget = "../app/.env";
    IgnoredEntry untracked = ignoredEntry(".secrets", IgnoredEntryClass::sensitive, 0);
    untracked.isUntracked = true;
    // An untracked sensitive link that points into the worktree.
    untracked.linkTarget = "config/secrets";
    worktree.sensitiveUntrackedEntries = {untracked};
    const QString s = QStringLiteral(" · ");
    const QString zero = ByteFormatting::estimatedString(0);
    const QString kept = "; the vault keeps the link, not what it points to";

    struct Case {
        const char* name;
        bool toVault;
        QStringList sensitive;
        QStringList disappearing;
    };
    // With the vault on, both links are kept as links and nothing disappears. With it off, the
    // ignored .env goes as a link only, while the untracked one loses the vault note and stays out
    // of the disappearing list.
    const QList<Case> cases{
        {"to the vault", true,
         {"• .env" + s + zero + s + "link to ../app/.env" + kept,
          "• .secrets" + s + zero + s + "untracked, kept out of the commit" + s + "link to config/secrets" + kept},
         {}},
        {"not to the vault", false,
         {"• .env" + s + zero + s + "link to ../app/.env; only the link goes",
          "• .secrets" + s + zero + s + "untracked, kept out of the commit" + s + "link to config/secrets"},
         {"• .env" + s + zero + s + "link to ../app/.env; only the link goes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reviewTexts(CleanupReviewText::sensitiveLines(worktree, 1024, c.toVault)), c.sensitive);
        EXPECT_EQ(reviewTexts(CleanupReviewText::disappearingLines(worktree, c.toVault)), c.disappearing);
    }
}

// A link with a secret's name whose target the inspection made an entry of its own (`linkedFrom`),
// or whose target the vault keeps for its own name, is said to be kept with what it leads to, or,
// where that is over the vault's limit, that it is too large; the target's own line names the link,
// and the folder it lies in is said to keep it.
TEST(CleanupReviewTextTest, ALinksLineSaysWhetherTheVaultKeepsWhatItLeadsTo)
{
    Worktree worktree;
    worktree.path = "/work/wt/feature";
    IgnoredEntry link = ignoredEntry("id_rsa", IgnoredEntryClass::sensitive, 0);
    link.linkTarget = "private/real";
    IgnoredEntry target = ignoredEntry("private/real", IgnoredEntryClass::sensitive, 2048);
    target.linkedFrom = "id_rsa";
    // private, an ignored folder of unknown class holding 4096 bytes, contains the 2048-byte
    // target. The link id_rsa points at it, and the target names the link through linkedFrom.
    worktree.ignoredEntries = {ignoredEntry("private", IgnoredEntryClass::unknown, 4096, true), target, link};
    const QString s = QStringLiteral(" · ");
    const QString size = ByteFormatting::estimatedString(2048);
    const QString zero = ByteFormatting::estimatedString(0);

    struct Case {
        const char* name;
        bool toVault;
        qint64 limit;
        QStringList sensitive;
        QString privateFolder;
    };
    // At a 4096 limit the target fits and the link says both are kept. At 1024 the target's 2048
    // bytes are too large, and both lines say so. With the vault off, the link names only its
    // target and the folder loses its except clause.
    const QList<Case> cases{
        {"kept", true, 4096,
         {"• private/real" + s + size + s + "what id_rsa leads to",
          "• id_rsa" + s + zero + s + "link to private/real; the vault keeps the link and what it leads to"},
         " · except its sensitive files, kept in the Recovery Vault"},
        {"too large for the vault", true, 1024,
         {"• private/real" + s + size + s + "what id_rsa leads to" + s + "too large for the Recovery Vault",
          "• id_rsa" + s + zero + s + "link to private/real; the vault keeps the link; what it leads to is too large for the Recovery Vault"},
         " · except its sensitive files, kept in the Recovery Vault"},
        {"not to the vault", false, 4096,
         {"• private/real" + s + size + s + "what id_rsa leads to", "• id_rsa" + s + zero + s + "link to private/real"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reviewTexts(CleanupReviewText::sensitiveLines(worktree, c.limit, c.toVault)), c.sensitive);
        const QStringList disappearing = reviewTexts(CleanupReviewText::disappearingLines(worktree, c.toVault));
        ASSERT_FALSE(disappearing.isEmpty());
        // The folder's line comes first in the disappearing list in every case.
        EXPECT_EQ(disappearing.first(), "• private" + s + ByteFormatting::estimatedString(4096) + c.privateFolder);
    }

    // A link to a file the vault keeps for its own name is kept with it too.
    Worktree named;
    named.path = worktree.path;
    IgnoredEntry env = ignoredEntry(".env", IgnoredEntryClass::sensitive, 0);
    env.linkTarget = "config/.env.dev";
    // The 10-byte target is a sensitive entry with no linkedFrom; since it is listed second, the
    // link's line is value(1).
    named.ignoredEntries = {ignoredEntry("config/.env.dev", IgnoredEntryClass::sensitive, 10), env};
    EXPECT_EQ(reviewTexts(CleanupReviewText::sensitiveLines(named, 1024, true)).value(1),
              "• .env" + s + zero + s + "link to config/.env.dev; the vault keeps the link and what it leads to");
}

TEST(CleanupReviewTextTest, UnpushedCommitsAreThoseNoRemoteHoldsWhereThereIsNoUpstream)
{
    // The unpushed row is the fourth of foundRows, after safety, tracked changes and untracked
    // files.
    const auto unpushedRow = [](const RemoteTrackingState& tracking) {
        Worktree worktree;
        worktree.tracking = tracking;
        return reviewRows(CleanupReviewText::foundRows(worktree)).value(3);
    };
    RemoteTrackingState withUpstream;
    withUpstream.upstreamBranch = "origin/feature";
    withUpstream.ahead = 2;
    withUpstream.unpushedCommitCount = 7;
    // With an upstream, ahead (2) is shown, not unpushedCommitCount (7).
    EXPECT_EQ(unpushedRow(withUpstream), "Unpushed commits=2");

    RemoteTrackingState withoutUpstream;
    withoutUpstream.uniqueCommitCount = 4;
    withoutUpstream.unpushedCommitCount = 1;
    // Without an upstream, unpushedCommitCount (1) is shown, not the unique count (4).
    EXPECT_EQ(unpushedRow(withoutUpstream), "Unpushed commits=1");

    RemoteTrackingState onARemote = withoutUpstream;
    onARemote.headIsRemotelyPreserved = true;
    onARemote.unpushedCommitCount.reset();
    // A head the remote preserves, with no unpushed count, shows zero.
    EXPECT_EQ(unpushedRow(onARemote), "Unpushed commits=0");
}

TEST(CleanupReviewTextTest, AnIgnoredFolderSaysWhatWasFoundInsideIt)
{
    Worktree worktree;
    worktree.ignoredEntries = {
        ignoredEntry("local", IgnoredEntryClass::unknown, 8192, true),
        ignoredEntry("local/.env", IgnoredEntryClass::sensitive, 64),
        ignoredEntry("localities", IgnoredEntryClass::unknown, 4096, true),
        ignoredEntry("scratch", IgnoredEntryClass::unknown, 4096, true),
    };
    // scratch is marked as not fully looked into.
    worktree.ignoredEntries[3].contentsUnchecked = true;
    const QString s = QStringLiteral(" · ");

    EXPECT_EQ(reviewTexts(CleanupReviewText::sensitiveLines(worktree, 1024)),
              QStringList{"• local/.env" + s + ByteFormatting::estimatedString(64)});
    // local holds local/.env, so its line says its sensitive files are kept. localities begins
    // with the same letters but is not its parent, so it says nothing of them.
    EXPECT_EQ(reviewTexts(CleanupReviewText::disappearingLines(worktree)),
              (QStringList{"• local" + s + ByteFormatting::estimatedString(8192)
                               + " · except its sensitive files, kept in the Recovery Vault",
                           "• localities" + s + ByteFormatting::estimatedString(4096),
                           "• scratch" + s + ByteFormatting::estimatedString(4096) + " · not fully checked for sensitive files"}));
    // Without the Recovery Vault, the file found inside goes with its folder, and is listed.
    EXPECT_EQ(reviewTexts(CleanupReviewText::disappearingLines(worktree, false), "id"),
              (QStringList{"local", "local/.env", "localities", "scratch"}));
    // With the vault off, local/.env follows its folder as a line of its own, and the folder's
    // line drops its except clause.
    EXPECT_EQ(reviewTexts(CleanupReviewText::disappearingLines(worktree, false)).first(),
              "• local" + s + ByteFormatting::estimatedString(8192));
}

TEST(CleanupReviewTextTest, TheReceiptShowsOnlyWhatTheRunLeftBehind)
{
    // A 40-character hash: the Commit row shows its first 12 characters, and a shorter hash whole.
    const QString sha = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    struct Case {
        const char* name;
        std::function<void(CleanupReceipt&)> edit;
        QStringList rows;
    };
    const QString nothing = "Reclaimed=" + ByteFormatting::estimatedString(0);
    // Reclaimed is always last and always present, and the other rows appear only for the fields
    // that are set. A pull request URL without a number shows #0, and a URL that does not parse
    // drops the pull request row even when a number is set.
    const QList<Case> cases = {
        {"nothing left", [](CleanupReceipt&) {}, {nothing}},
        {"branch and commit",
         [&](CleanupReceipt& r) {
             r.recoveryBranch = "tallowmere/recovery/app-1";
             r.preservedCommitSHA = sha;
             r.reclaimedBytes = 5000;
         },
         {"Recovery branch=tallowmere/recovery/app-1", "Commit=0123456789ab", "Reclaimed=" + ByteFormatting::estimatedString(5000)}},
        {"short commit", [](CleanupReceipt& r) { r.preservedCommitSHA = "abc"; }, {"Commit=abc", nothing}},
        {"pull request without a number", [](CleanupReceipt& r) { r.pullRequestURL = "https://github.com/o/r/pull/7"; },
         {"Pull request=#0", nothing}},
        {"pull request", [](CleanupReceipt& r) {
             r.pullRequestURL = "https://github.com/o/r/pull/7";
             r.pullRequestNumber = 7;
         },
         {"Pull request=#7", nothing}},
        {"address that does not parse", [](CleanupReceipt& r) {
             r.pullRequestURL = "http://[broken";
             r.pullRequestNumber = 7;
         },
         {nothing}},
        {"one vault file", [](CleanupReceipt& r) { r.recoveryVaultPaths = {"/vault/.env"}; }, {"Recovery Vault=1 file(s)", nothing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupReceipt receipt;
        c.edit(receipt);
        EXPECT_EQ(reviewRows(CleanupReviewText::receiptRows(receipt)), c.rows);
    }
    CleanupReceipt linked;
    linked.pullRequestURL = "https://github.com/o/r/pull/7";
    // With only the URL set, the pull request row comes first, and it carries a link style and the
    // URL for the view to open.
    const QVariantMap link = CleanupReviewText::receiptRows(linked).first().toMap();
    EXPECT_EQ(link.value("style").toString(), "link");
    EXPECT_EQ(link.value("url").toString(), "https://github.com/o/r/pull/7");
}

TEST(CleanupReviewTextTest, OutcomeSentencesAreTrueOfTheRun)
{
    EXPECT_EQ(symbolName(CleanupOutcome::succeeded), "checkmark.circle");
    // Every outcome other than success gets the warning symbol.
    for (const CleanupOutcome outcome : {CleanupOutcome::failed, CleanupOutcome::cancelled, CleanupOutcome::partiallyCompleted})
        EXPECT_EQ(symbolName(outcome), "exclamationmark.triangle");

    const QString pushed = "Your work was pushed. The worktree was left in place.";
    const QString notPushed = "Your work was committed to the recovery branch in this repository, but not pushed. "
                              "The worktree was left in place.";
    struct Case {
        CleanupOutcome outcome;
        std::optional<QString> error;
        bool pushed;
        QString note;
    };
    // A note is written only for a partial run that has an error, and pushed picks which sentence.
    // A failed run gets none, even with an error.
    const QList<Case> cases = {
        {CleanupOutcome::partiallyCompleted, "push rejected", false, notPushed},
        {CleanupOutcome::partiallyCompleted, "vault full", true, pushed},
        {CleanupOutcome::partiallyCompleted, std::nullopt, true, ""},
        {CleanupOutcome::failed, "removal failed", true, ""},
        {CleanupOutcome::succeeded, std::nullopt, true, ""},
    };
    for (const Case& c : cases) {
        CleanupReceipt receipt;
        receipt.outcome = c.outcome;
        receipt.errorSummary = c.error;
        EXPECT_EQ(CleanupReviewText::partialNote(receipt, c.pushed), c.note) << toRaw(c.outcome).toStdString();
    }

    CleanupPreflightReport report;
    report.failures = {"first", "second", "third"};
    // Only the first failure is shown; an empty list gives a fixed sentence.
    EXPECT_EQ(CleanupReviewText::blockedMessage(report), "first");
    report.failures.clear();
    EXPECT_EQ(CleanupReviewText::blockedMessage(report), "Preflight failed.");
}

// The session over the model on doubles, with a real repository and bare remote.
class CleanupReviewSessionTest : public ModelTest {
protected:
    void SetUp() override
    {
        // A committer identity in the repository, so git can make the run's commits.
        fixture.sandbox.git(fixture.repository, {"config", "user.name", "Review Test"});
        fixture.sandbox.git(fixture.repository, {"config", "user.email", "review@example.com"});
        WatchedFolderStore store(JsonFileStoreOptions{doubles.dataDirectory(), doubles.clock});
        ASSERT_TRUE(store.add(fixture.sandbox.path()));
    }

    // The model started and listing the fixture's worktrees, its clock an hour after the files
    // were written (recent changes would stop the preflight as work in progress).
    AppModel& listedModel()
    {
        doubles.clock->set(QDateTime::currentDateTimeUtc().addSecs(3600));
        AppModel& model = makeModel();
        EXPECT_TRUE(await(model.start()));
        EXPECT_TRUE(await(model.refreshWorktrees(false)));
        return model;
    }

    std::optional<Worktree> listed(AppModel& model, const QString& path)
    {
        for (const Worktree& worktree : model.worktrees()) {
            // Ids are compared with the cleaned path, so extra separators or dot segments in the
            // fixture's path do not hide a match.
            if (worktree.id() == QDir::cleanPath(path))
                return worktree;
        }
        return std::nullopt;
    }

    // A worktree with a tracked change, an untracked file and an ignored .env.
    QString dirtyWorktree(const QString& name)
    {
        const QString path = fixture.addWorktree(name);
        // README.md is a tracked file changed here, draft.txt is untracked, and .env is a 32-byte
        // ignored file.
        fixture.sandbox.writeFile(path, "README.md", "changed\n");
        fixture.sandbox.writeFile(path, "draft.txt", "draft\n");
        fixture.writeIgnored(path, ".env", 32);
        return path;
    }

    static bool settles(CleanupReviewSession& session, CleanupReviewSession::Phase phase)
    {
        // Up to 60 seconds, since the preflight and the run start git processes.
        return QTest::qWaitFor([&] { return session.phase() == phase; }, 60000);
    }

    GitWorktreeFixture fixture;
};

TEST_F(CleanupReviewSessionTest, ThePlanAndOptionsComeBeforeThePreflightAndThePreflightDecidesThePhase)
{
    const QString feature = fixture.addWorktree("feature");
    const QString locked = fixture.addLockedWorktree("locked", QStringLiteral("on a USB disk"));
    // Local files and draft pull requests are turned off in the settings; the options below show
    // which of the two the session follows.
    doubles.settings->setPreserveSmallLocalFiles(false);
    doubles.settings->setCreateDraftPullRequests(false);
    AppModel& model = listedModel();

    struct Case {
        const char* name;
        QString path;
        CleanupReviewSession::Phase phase;
        QString message;
    };
    const QList<Case> cases = {
        {"passes", feature, CleanupReviewSession::Phase::review, QString()},
        {"locked", locked, CleanupReviewSession::Phase::blocked, "The worktree is locked: on a USB disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Worktree> worktree = listed(model, c.path);
        ASSERT_TRUE(worktree);
        CleanupReviewSession session(model, *worktree);
        // Typed before begin, which replaces it with the plan's default message.
        session.setCommitMessage("typed too early");
        // Made after that setter, so it counts only what begin emits: one change for all the
        // options together.
        QSignalSpy options(&session, &CleanupReviewSession::optionsChanged);
        EXPECT_EQ(session.phaseRaw(), "checking");
        // Every pool thread is kept busy, so the preflight that begin queues cannot run until
        // release.
        PoolHold preflightWaits(const_cast<QThreadPool&>(model.services().servicePool));
        session.begin();
        // Before the preflight answers: the plan is held and its options are set; both
        // toggles on although the settings keep no local files.
        EXPECT_EQ(session.phase(), CleanupReviewSession::Phase::checking);
        ASSERT_TRUE(session.plan());
        EXPECT_FALSE(session.report());
        EXPECT_EQ(session.commitMessage(), CleanupPlan::defaultCommitMessage);
        EXPECT_FALSE(session.createPullRequest());
        EXPECT_TRUE(session.includeUntracked());
        EXPECT_TRUE(session.includeSensitiveInVault());
        EXPECT_EQ(options.size(), 1);
        // Released before waiting; otherwise the preflight would never run and settles would time
        // out.
        preflightWaits.release();

        ASSERT_TRUE(settles(session, c.phase));
        ASSERT_TRUE(session.report());
        EXPECT_EQ(session.blockedMessage(), c.message);
        // Once decided, asking again changes nothing.
        session.begin();
        EXPECT_EQ(session.phase(), c.phase);
        if (c.phase == CleanupReviewSession::Phase::blocked) {
            // start is ignored on a blocked session.
            session.start();
            EXPECT_EQ(session.phase(), CleanupReviewSession::Phase::blocked);
        }
    }
}

TEST_F(CleanupReviewSessionTest, TurningTheVaultOffListsTheSensitiveEntriesAmongWhatDisappears)
{
    AppModel& model = listedModel();
    Worktree worktree;
    worktree.ignoredEntries = {ignoredEntry("secrets", IgnoredEntryClass::sensitive, 512, true),
                               ignoredEntry("node_modules", IgnoredEntryClass::rebuildable, 4096, true)};
    worktree.ignoredEntries.append(ignoredEntry(".env", IgnoredEntryClass::sensitive, 0));
    worktree.ignoredEntries.last().linkTarget = "../app/.env";
    // Without begin, the lines come from the given worktree alone.
    CleanupReviewSession session(model, worktree);
    QSignalSpy changed(&session, &CleanupReviewSession::disappearingLinesChanged);
    QSignalSpy sensitiveChanged(&session, &CleanupReviewSession::sensitiveLinesChanged);
    // With the vault on, only the rebuildable folder disappears; the sensitive folder and the link
    // are kept.
    EXPECT_EQ(reviewTexts(session.disappearingLines(), "id"), QStringList{"node_modules"});
    EXPECT_TRUE(reviewTexts(session.sensitiveLines()).last().endsWith("link to ../app/.env; the vault keeps the link, not what it points to"));

    // One toggle gives one emission per list.
    session.setIncludeSensitiveInVault(false);
    EXPECT_EQ(changed.size(), 1);
    // The sensitive entries join in the worktree's order.
    EXPECT_EQ(reviewTexts(session.disappearingLines(), "id"), (QStringList{"secrets", "node_modules", ".env"}));
    // The link's line follows the toggle, as what disappears does.
    EXPECT_EQ(sensitiveChanged.size(), 1);
    EXPECT_TRUE(reviewTexts(session.sensitiveLines()).last().endsWith("link to ../app/.env; only the link goes"));
    EXPECT_TRUE(reviewTexts(session.disappearingLines()).last().endsWith("link to ../app/.env; only the link goes"));
}

// An untracked file that looks sensitive is listed with the ignored ones, for the Recovery Vault
// and never the commit; untracked files that would stay are warned of as the run treats them.
TEST_F(CleanupReviewSessionTest, UntrackedFilesThatLookSensitiveOrStayAreShownAsTheRunTreatsThem)
{
    const QString untrackedOnly = fixture.addWorktree("untracked-only");
    // This worktree holds only untracked files: notes.txt, which goes to the commit, and id_rsa,
    // which is listed as sensitive.
    fixture.sandbox.writeFile(untrackedOnly, "notes.txt", "notes\n");
    fixture.sandbox.writeFile(untrackedOnly, "id_rsa", "key\n");
    const QString withChange = dirtyWorktree("with-change");
    AppModel& model = listedModel();

    const std::optional<Worktree> worktree = listed(model, untrackedOnly);
    ASSERT_TRUE(worktree);
    // Exactly one sensitive untracked entry, id_rsa; notes.txt is not among them.
    ASSERT_EQ(worktree->sensitiveUntrackedEntries.size(), 1);
    const IgnoredEntry& key = worktree->sensitiveUntrackedEntries.first();
    CleanupReviewSession session(model, *worktree);
    session.begin();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();
    // Only notes.txt is committed; the key never is.
    EXPECT_EQ(session.plan()->untrackedPathsToCommit, QStringList{"notes.txt"});
    EXPECT_EQ(session.sensitiveHeading(), "Files that look sensitive are never committed or pushed, untracked ones included.");
    EXPECT_EQ(reviewTexts(session.sensitiveLines()),
              QStringList{"\u2022 id_rsa \u00b7 " + ByteFormatting::estimatedString(key.sizeBytes) + " \u00b7 untracked, kept out of the commit"});
    // Applied as if no host were signed in, the key still goes to the vault and notes.txt to the
    // commit.
    const CleanupPlan run = session.options().applied(*session.plan(), false);
    EXPECT_EQ(run.filesToArchive, QList<IgnoredEntry>{key});
    EXPECT_EQ(run.untrackedPathsToCommit, QStringList{"notes.txt"});

    const QString refuses = "Git refuses to remove a worktree that still has untracked files. ";
    const QString keeps = "the cleanup preserves the work but leaves the worktree in place.";
    const QString stops = "there is nothing else here to preserve: the cleanup stops without changing anything.";
    session.setIncludeUntracked(false);
    // This worktree has nothing but untracked files, so leaving them out leaves nothing to
    // preserve, and the run stops without changing anything.
    EXPECT_EQ(session.untrackedWarning(), refuses + "With \u201cInclude untracked files\u201d off, " + stops);
    session.setIncludeUntracked(true);
    session.setIncludeSensitiveInVault(false);
    // With the vault off, id_rsa has nowhere to go and stays, so the worktree is kept even though
    // notes.txt is preserved.
    EXPECT_EQ(session.untrackedWarning(), refuses + "Untracked files that look sensitive are never committed, so with "
                                                    "\u201cCopy them to the Recovery Vault instead\u201d off, " + keeps);
    session.setIncludeSensitiveInVault(true);
    // With both toggles on, every untracked file has a place, so there is no warning.
    EXPECT_EQ(session.untrackedWarning(), QString());

    const std::optional<Worktree> changed = listed(model, withChange);
    ASSERT_TRUE(changed);
    CleanupReviewSession other(model, *changed);
    other.begin();
    ASSERT_TRUE(settles(other, CleanupReviewSession::Phase::review)) << other.blockedMessage().toStdString();
    // There is no untracked sensitive file here, so the heading speaks only of ignored files and
    // pushing.
    EXPECT_EQ(other.sensitiveHeading(), "Ignored files that look sensitive are never pushed.");
    other.setIncludeUntracked(false);
    // A tracked change is still there to preserve, so leaving untracked files out keeps the
    // worktree instead of stopping the run.
    EXPECT_EQ(other.untrackedWarning(), refuses + "With \u201cInclude untracked files\u201d off, " + keeps);
}

// Each untracked file is listed under where it goes: the commit, or the Recovery Vault for keys and
// whatever lies beneath a folder of secrets, whatever an ordinary source file is called.
TEST_F(CleanupReviewSessionTest, EachUntrackedFileIsListedUnderWhereItGoes)
{
    const QString path = fixture.addWorktree("untracked-kinds");
    // Only the last two lie under folders treated as secret; the Java file's name alone does not
    // move it.
    for (const char* file : {"notes.txt", "src/SecretsManager.java", "secrets/db.txt", ".ssh/deploy"})
        fixture.sandbox.writeFile(path, file, "only here\n");
    AppModel& model = listedModel();
    const std::optional<Worktree> worktree = listed(model, path);
    ASSERT_TRUE(worktree);
    CleanupReviewSession session(model, *worktree);
    session.begin();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();

    EXPECT_EQ(reviewTexts(session.committedUntrackedLines()),
              (QStringList{"\u2022 notes.txt \u00b7 untracked", "\u2022 src/SecretsManager.java \u00b7 untracked"}));
    // Listed in path order, which puts .ssh/deploy before secrets/db.txt although it was written
    // after it.
    EXPECT_EQ(reviewTexts(session.sensitiveLines(), "id"), (QStringList{".ssh/deploy", "secrets/db.txt"}));
    EXPECT_EQ(session.options().applied(*session.plan(), false).untrackedPathsToCommit,
              (QStringList{"notes.txt", "src/SecretsManager.java"}));
    session.setIncludeUntracked(false);
    EXPECT_TRUE(session.committedUntrackedLines().isEmpty());
}

// The Remote row names where the user's own push of the branch goes (their fork), and where no
// draft pull request can be opened (a fork whose owner its address does not tell, the branch's own
// pull request merged), the warnings say why and the option is not offered.
TEST_F(CleanupReviewSessionTest, TheReviewNamesThePushesRemoteAndWhyNoPullRequestIsOpened)
{
    // A second bare repository, holding main, becomes the pushRemote of the forked branch, so only
    // that worktree pushes there.
    const QString fork = fixture.sandbox.makeBareRepository("fork.git");
    fixture.sandbox.git(fixture.repository, {"push", "--quiet", fork, "main"});
    fixture.sandbox.git(fixture.repository, {"remote", "add", "fork", fork});
    const QString forked = dirtyWorktree("forked");
    fixture.sandbox.git(fixture.repository, {"config", "branch.forked.pushRemote", "fork"});
    const QString merged = dirtyWorktree("merged");
    const QString plain = dirtyWorktree("plain");
    AppModel& model = listedModel();

    struct Case {
        const char* name;
        QString path;
        std::optional<PullRequestState> ownPullRequest;
        QString remote;
        std::optional<QString> withheld;
    };
    // In the merged case the test sets pull request 9 on the listed row, matching the #9 in the
    // text.
    const Case cases[]{
        {"pushed to a fork at a local path", forked, std::nullopt, "fork",
         "No draft pull request is opened: the recovery branch goes to the remote fork, and its owner on the host of "
         "origin cannot be told from the remotes' addresses. The work is still pushed to the recovery branch."},
        {"the branch's pull request was merged", merged, PullRequestState::merged, "origin",
         "No draft pull request is opened: this branch's pull request #9 was merged, and a draft would propose the "
         "merged work again. The work is still pushed to the recovery branch."},
        {"the branch's pull request is open", plain, PullRequestState::open, "origin", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Worktree> worktree = listed(model, c.path);
        ASSERT_TRUE(worktree);
        // Set on the copy handed to the session; the model's row stays as listed.
        if (c.ownPullRequest)
            worktree->pullRequest = PullRequestInfo{.number = 9, .state = *c.ownPullRequest};
        CleanupReviewSession session(model, *worktree);
        session.begin();
        ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();
        EXPECT_EQ(session.remoteName(), c.remote);
        EXPECT_EQ(session.resolvedBaseBranch(), "main");
        EXPECT_EQ(session.pullRequestOffered(), !c.withheld);
        // value_or("") makes the open case check that no empty warning is listed.
        EXPECT_EQ(session.warnings().contains(c.withheld.value_or("")), c.withheld.has_value())
            << session.warnings().join(" | ").toStdString();
    }
}

TEST_F(CleanupReviewSessionTest, StartingHandsTheChangedCopyToTheRunAndFinishesWithItsReceipt)
{
    const QString path = dirtyWorktree("dirty");
    AppModel& model = listedModel();
    const std::optional<Worktree> worktree = listed(model, path);
    ASSERT_TRUE(worktree);
    // draft.txt is the one untracked file; .env is ignored and not counted here.
    ASSERT_EQ(worktree->status.untrackedPaths, QStringList{"draft.txt"});
    CleanupReviewSession session(model, *worktree);
    session.begin();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();
    EXPECT_TRUE(session.requiresPreservation());
    EXPECT_EQ(session.remoteName(), "origin");
    EXPECT_EQ(session.resolvedBaseBranch(), "main");
    // One warning is expected for this worktree; its text is not checked.
    EXPECT_EQ(session.warnings().size(), 1);
    // Copied, to compare with the stored plan after start.
    const CleanupPlan made = *session.plan();

    // A blank message would stop the run at its commit.
    QSignalSpy startable(&session, &CleanupReviewSession::canStartChanged);
    EXPECT_TRUE(session.canStart());
    // Spaces alone count as blank, so the session cannot start and the start call below is
    // ignored.
    session.setCommitMessage("   ");
    EXPECT_FALSE(session.canStart());
    session.start();
    EXPECT_EQ(session.phase(), CleanupReviewSession::Phase::review);
    session.setCommitMessage("  keep my draft  ");
    EXPECT_TRUE(session.canStart());
    // Two changes: to false at the blank message, then back to true at the typed one.
    EXPECT_EQ(startable.size(), 2);

    // Untracked files left out: the run cannot remove a worktree that still holds them, so it
    // stops after the push and keeps the worktree.
    session.setIncludeUntracked(false);
    // With untracked files left out, the session enters running from within start.
    session.start();
    EXPECT_EQ(session.phase(), CleanupReviewSession::Phase::running);
    ASSERT_TRUE(session.startedPlan());
    EXPECT_TRUE(session.startedPlan()->untrackedPathsToCommit.isEmpty());
    EXPECT_EQ(session.startedPlan()->trackedPathsToCommit, QStringList{"README.md"});
    // The message goes to the run as typed, padding included.
    EXPECT_EQ(session.startedPlan()->commitMessage, "  keep my draft  ");
    // One file to archive: the ignored .env.
    EXPECT_EQ(session.startedPlan()->filesToArchive.size(), 1);
    EXPECT_EQ(session.startedPlan()->recoveryBranch, made.recoveryBranch);
    // The stored plan stays as made.
    EXPECT_EQ(*session.plan(), made);

    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::finished));
    ASSERT_TRUE(session.receipt());
    // Partially completed: the push happened, but the untracked file kept the worktree in place.
    EXPECT_EQ(session.receipt()->outcome, CleanupOutcome::partiallyCompleted);
    EXPECT_EQ(session.outcomeTitle(), "Preserved, not removed");
    EXPECT_FALSE(session.errorText().isEmpty());
    EXPECT_EQ(session.partialNote(), "Your work was pushed. The worktree was left in place.");
    // draft.txt, left out of the commit, is still in the worktree.
    EXPECT_TRUE(QFile::exists(path + "/draft.txt"));
    // The remote's recovery branch points at the commit recorded in the receipt.
    EXPECT_EQ(fixture.sandbox.git(fixture.remote, {"rev-parse", "--verify", "--quiet", "refs/heads/" + made.recoveryBranch}).trimmed(),
              session.receipt()->preservedCommitSHA.value_or(QString()).toUtf8());
    // Every row pending again once the run is over.
    for (const QVariant& row : session.stageRows())
        EXPECT_EQ(row.toMap().value("state").toString(), "pending");
}

// The plan's recovery branch name, made to the second, is taken already (another worktree's run of
// the same second): the review shows the name the run takes, and the run takes it.
TEST_F(CleanupReviewSessionTest, TheReviewNamesTheRecoveryBranchTheRunTakes)
{
    doubles.settings->setCreateDraftPullRequests(false);
    const QString path = dirtyWorktree("dirty");
    AppModel& model = listedModel();
    const std::optional<Worktree> worktree = listed(model, path);
    ASSERT_TRUE(worktree);
    // makePlan names the branch that the session's plan would take, and creating that branch in
    // the repository makes the name taken.
    const QString planned = model.makePlan(*worktree).recoveryBranch;
    fixture.sandbox.git(fixture.repository, {"branch", planned});
    CleanupReviewSession session(model, *worktree);
    QSignalSpy planChanged(&session, &CleanupReviewSession::planChanged);

    session.begin();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();
    // The preflight finds the name taken and adds -2.
    EXPECT_EQ(session.recoveryBranch(), planned + "-2");
    // Two plan changes: the plan held at begin, then its renamed branch.
    EXPECT_EQ(planChanged.size(), 2);

    session.start();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::finished));
    ASSERT_TRUE(session.receipt());
    // The run takes the renamed branch, and the remote holds it at the preserved commit.
    EXPECT_EQ(session.receipt()->recoveryBranch, planned + "-2");
    EXPECT_EQ(fixture.sandbox.git(fixture.remote, {"rev-parse", "--verify", "--quiet", "refs/heads/" + planned + "-2"}).trimmed(),
              session.receipt()->preservedCommitSHA.value_or(QString()).toUtf8());
}

// Offline, a worktree whose branch the last fetch placed on the remote: the review and the receipt
// say that the last fetch told, and name the branch that keeps the commits.
TEST_F(CleanupReviewSessionTest, ARemoteOutOfReachIsSaidToHaveBeenCheckedAtTheLastFetch)
{
    // The branch is pushed and tracked. Origin's address then moves to a repository that does not
    // exist, so the remote cannot be read while the last fetch still shows the branch.
    const QString path = fixture.addTrackingWorktree("pushed");
    fixture.sandbox.git(fixture.repository, {"remote", "set-url", "origin", fixture.sandbox.filePath("gone.git")});
    AppModel& model = listedModel();
    const std::optional<Worktree> worktree = listed(model, path);
    ASSERT_TRUE(worktree);
    CleanupReviewSession session(model, *worktree);
    session.begin();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();
    // Nothing needs preserving, since the last fetch shows the branch holding the commits.
    EXPECT_FALSE(session.requiresPreservation());
    const QString said = "The remote origin has no repository at its address that can be read, so the commits were "
                         "checked against the last fetch: the local branch pushed keeps them. Check the remote's "
                         "address and that you may read the repository there, then try again. Git said: fatal: '"
                         + fixture.sandbox.filePath("gone.git") + "' does not appear to be a git repository.";
    // The text repeats git's own error, which names the missing path.
    EXPECT_EQ(session.remoteCopyText(), said);

    session.start();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::finished));
    ASSERT_TRUE(session.receipt());
    EXPECT_EQ(session.receipt()->outcome, CleanupOutcome::succeeded);
    // The run trusts the fetch's record, succeeds and removes the worktree.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(session.remoteCopyNote(), said);
}

// A remote whose host does not answer: the check says within a second which remote it waits on and
// what it asks, and closing the review ends the wait with nothing changed.
TEST_F(CleanupReviewSessionTest, TheCheckNamesTheRemoteItWaitsOnAndClosingEndsTheWait)
{
    const QString path = fixture.addTrackingWorktree("pushed");
    // An ssh that never answers; core.sshCommand makes git use it for origin.
    const StandInSsh ssh = StandInSsh::silentHost(30, false);
    fixture.sandbox.git(fixture.repository, {"remote", "set-url", "origin", "ssh://host/repo"});
    fixture.sandbox.git(fixture.repository, {"config", "core.sshCommand", ssh.path()});
    AppModel& model = listedModel();
    const std::optional<Worktree> worktree = listed(model, path);
    ASSERT_TRUE(worktree && worktree->headSHA);
    // Branch status and every ref, read before the session, to show afterwards that nothing
    // changed.
    const QByteArray before = fixture.sandbox.git(path, {"status", "--porcelain=v2", "--branch", "--untracked-files=all"})
                              + fixture.sandbox.git(fixture.repository, {"for-each-ref", "--format=%(refname) %(objectname)"});
    auto session = std::make_unique<CleanupReviewSession>(model, *worktree);
    // Before begin, the text is the general one.
    EXPECT_EQ(session->checkingText(), "Checking the worktree\u2026");

    session->begin();
    // Names the remote, its address and the first 12 characters of the head commit.
    const QString asking = "Asking the remote origin (ssh://host/repo) whether it still holds commit "
                           + worktree->headSHA->left(12) + "\u2026";
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->checkingText() == asking; }, 20000)) << session->checkingText().toStdString();
    const QDateTime told = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(session->phase(), CleanupReviewSession::Phase::checking);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ssh.calls().isEmpty(); }, 10000));
    // ssh was started less than a second before the text appeared.
    EXPECT_LT(ssh.calls()[0].started.msecsTo(told), 1000);

    // Destroying the session closes the review.
    session.reset();

    const QString process = QStringLiteral("/proc/%1/stat").arg(ssh.lastProcess());
    // The process has ended when its /proc stat file is gone or shows state Z, a zombie not yet
    // reaped.
    const auto ended = [&] {
        QFile status(process);
        return !status.open(QIODevice::ReadOnly) || status.readAll().contains(") Z ");
    };
    EXPECT_TRUE(QTest::qWaitFor(ended, 5000)) << "the stand-in for ssh still runs";
    // The worktree, its status and every ref are as before.
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(fixture.sandbox.git(path, {"status", "--porcelain=v2", "--branch", "--untracked-files=all"})
                  + fixture.sandbox.git(fixture.repository, {"for-each-ref", "--format=%(refname) %(objectname)"}),
              before);
}

TEST_F(CleanupReviewSessionTest, TheChecklistFollowsTheRunAndClosingDropsOnlyTheResult)
{
    const QString path = dirtyWorktree("closed");
    AppModel& model = listedModel();
    const std::optional<Worktree> worktree = listed(model, path);
    ASSERT_TRUE(worktree);
    auto session = std::make_unique<CleanupReviewSession>(model, *worktree);
    session->begin();
    ASSERT_TRUE(settles(*session, CleanupReviewSession::Phase::review)) << session->blockedMessage().toStdString();

    // Held at the push: the rows before it are done, the push is in progress with its remote.
    std::atomic<bool> atPush = false;
    std::atomic<bool> release = false;
    // The gate runs off the test thread for each command, so it can hold the push while the test
    // polls; the flags are atomic because both threads touch them.
    doubles.runner->setGate([&](const CommandInvocation& invocation) {
        if (invocation.arguments.contains(QStringLiteral("push"))) {
            atPush = true;
            while (!release)
                QThread::msleep(10);
        }
    });
    session->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return atPush.load(); }, 60000));
    // The push is held, and the model reports the pushing stage.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.activeCleanup() && model.activeCleanup()->stage == CleanupStage::pushing; }, 10000));
    QStringList states;
    QString detail;
    for (const QVariant& row : session->stageRows()) {
        states.append(row.toMap().value("state").toString());
        if (!row.toMap().value("detail").toString().isEmpty())
            detail = row.toMap().value("title").toString() + ": " + row.toMap().value("detail").toString();
    }
    // Only the first six rows are checked: four done, the push in progress and the draft row
    // pending.
    EXPECT_EQ(states.mid(0, 6), (QStringList{"done", "done", "done", "done", "inProgress", "pending"}));
    // Only the push row has a detail, naming the remote and its address.
    EXPECT_EQ(detail, "Pushing to the remote: origin (" + fixture.remote + ")");

    // The sheet goes; the run goes on to its end.
    session.reset();
    // Released after the session is gone, so the run finishes without any session.
    release = true;
    // The receipt lands on the model; the run went on, succeeded and removed the worktree.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.lastReceipt() && !model.activeCleanup(); }, 60000));
    EXPECT_EQ(model.lastReceipt()->outcome, CleanupOutcome::succeeded) << model.lastReceipt()->errorSummary.text().value_or("").toStdString();
    EXPECT_FALSE(QDir(path).exists());
}

// Past the push of a run that opens no draft, the draft's row is not ticked off.
TEST_F(CleanupReviewSessionTest, TheChecklistTicksOffOnlyWhatTheRunDid)
{
    const QString path = dirtyWorktree("undrafted");
    AppModel& model = listedModel();
    const std::optional<Worktree> worktree = listed(model, path);
    ASSERT_TRUE(worktree);
    CleanupReviewSession session(model, *worktree);
    session.begin();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();
    // No draft pull request for this run.
    ASSERT_FALSE(session.createPullRequest());

    std::atomic<bool> atRemoval = false;
    std::atomic<bool> release = false;
    doubles.runner->setGate([&](const CommandInvocation& invocation) {
        // Held at the worktree removal, after every stage that preserves work.
        if (invocation.arguments.contains(QStringLiteral("worktree")) && invocation.arguments.contains(QStringLiteral("remove"))) {
            atRemoval = true;
            while (!release)
                QThread::msleep(10);
        }
    });
    session.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return atRemoval.load(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.activeCleanup() && model.activeCleanup()->stage == CleanupStage::removingWorktree; },
                                10000));
    QStringList states;
    for (const QVariant& row : session.stageRows())
        states.append(row.toMap().value("stage").toString() + "=" + row.toMap().value("state").toString());
    // creatingPullRequest was never reported, so it reads skipped although later rows are done.
    EXPECT_EQ(states, (QStringList{"preflight=done", "creatingRecoveryBranch=done", "staging=done", "committing=done", "pushing=done",
                                   "creatingPullRequest=skipped", "verifyingRemote=done", "archivingLocalFiles=done",
                                   "removingWorktree=inProgress", "verifyingDeletion=pending", "completed=pending"}));
    release = true;
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::finished));
    EXPECT_EQ(model.lastReceipt()->outcome, CleanupOutcome::succeeded) << model.lastReceipt()->errorSummary.text().value_or("").toStdString();
}

TEST_F(CleanupReviewSessionTest, ARunWithoutACleanupEngineFinishesWithoutAReceipt)
{
    const QString feature = fixture.addWorktree("feature");
    AppModel& model = listedModel();
    const std::optional<Worktree> worktree = listed(model, feature);
    ASSERT_TRUE(worktree);
    CleanupReviewSession session(model, *worktree);
    session.begin();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();
    EXPECT_FALSE(session.requiresPreservation());

    // Without git, refreshing the integrations drops the coordinator, so start has no run to hand
    // the plan to.
    doubles.removeGit();
    ASSERT_TRUE(await(model.refreshIntegrations()));
    ASSERT_FALSE(model.services().coordinator);
    session.start();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::finished));
    // Finished, but with no receipt, no receipt value and no rows; the worktree remains.
    EXPECT_FALSE(session.receipt());
    EXPECT_TRUE(session.receiptValue().isNull());
    EXPECT_TRUE(session.receiptRows().isEmpty());
    EXPECT_TRUE(QDir(feature).exists());
}

// From a fork, the draft pull request puts the preserved commits into the repository it opens in:
// the review names that repository beside the switch, as the run will name it to gh (and as gh is
// asked there about the branch's own pull requests): the project gh takes, whether gh marked
// upstream (`gh repo fork --clone`) or upstream was added by hand.
TEST_F(CleanupReviewSessionTest, TheReviewNamesTheRepositoryTheDraftOpensIn)
{
    GitHubForge forge;
    // Origin is made a fork of the project, with an upstream remote marked as resolved in the way
    // gh marks it.
    forge.forkAsOrigin(fixture.sandbox, fixture.repository, true);
    const QString path = dirtyWorktree("fix");
    doubles.useGitHubCLI(forge.gh.executablePath());
    AppModel& model = listedModel();
    ASSERT_TRUE(model.githubStatus().isAuthenticated());
    const std::optional<Worktree> worktree = listed(model, path);
    ASSERT_TRUE(worktree);

    struct Case {
        const char* name;
        bool marked;
        QString repository;
    };
    const Case cases[]{
        {"upstream marked by gh: the project", true, GitHubForge::project},
        {"upstream added by hand: gh takes it all the same", false, GitHubForge::project},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the mark gh leaves on upstream, so the second session must find the project
        // without it.
        if (!c.marked)
            fixture.sandbox.git(fixture.repository, {"config", "--unset", "remote.upstream.gh-resolved"});
        CleanupReviewSession session(model, *worktree);
        session.begin();
        ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();
        EXPECT_EQ(session.remoteName(), "origin");
        EXPECT_TRUE(session.pullRequestOffered()) << session.warnings().join(" | ").toStdString();
        EXPECT_EQ(session.pullRequestRepository(), c.repository);
        QList<FakeGitHubCLI::Call> asked = forge.gh.calls();
        asked.removeIf([](const FakeGitHubCLI::Call& call) { return call.command != "pr-list"; });
        // Calls accumulate on the same gh across cases: one after the first session, two after the
        // second.
        ASSERT_EQ(asked.size(), c.marked ? 1 : 2);
        // The last list asks about the head branch fix in the project's repository.
        EXPECT_EQ(asked.constLast().arguments.mid(2, 2), (QStringList{"--head", "fix"}));
        EXPECT_EQ(asked.constLast().arguments.mid(asked.constLast().arguments.size() - 2), (QStringList{"--repo", c.repository}));
    }
}

// A worktree made by `git worktree add` whose files lie under a filter driver the repository's own
// configuration defines: the review reads them as the run's git add reads them (the user asked for
// this cleanup), lists and preserves only what changed, and the run removes the worktree.
struct FilteredWorktree {
    // Describes the case and also names the test.
    const char* words;
    // Applied to the worktree after it is made and before the model lists it.
    std::function<void(const QString& worktree)> change;
    // Counted as tracked changes by the review; the plan preserves exactly then.
    int reviewedChanges;
};

// googletest prints the parameter with this, so failures show its words.
void PrintTo(const FilteredWorktree& setup, std::ostream* out)
{
    *out << setup.words;
}

// Three setups; only the edited one yields a tracked change to preserve.
const FilteredWorktree filteredWorktrees[] = {
    {"untouched since git worktree add", [](const QString&) {}, 0},
    {"one file touched, its content the same", [](const QString& worktree) { OwnFilter::touch(worktree, -30); }, 0},
    {"one file edited", OwnFilter::edit, 1},
};

// Parameterized over filteredWorktrees, on the session fixture's repository.
class ReviewOfAFilteredWorktree : public CleanupReviewSessionTest, public ::testing::WithParamInterface<FilteredWorktree> {};

TEST_P(ReviewOfAFilteredWorktree, ListsAndPreservesOnlyWhatTheFilterReadsAsChanged)
{
    const FilteredWorktree& setup = GetParam();
    // The repository's own filter is defined, and files under it are committed and pushed to
    // origin before the worktree is made.
    OwnFilter::define(fixture.sandbox, fixture.repository);
    OwnFilter::commitSecrets(fixture.sandbox, fixture.repository);
    fixture.sandbox.git(fixture.repository, {"push", "--quiet", "origin", "main"});
    const QString path = fixture.addWorktree("fresh");
    OwnFilter::makeRacilyClean(fixture.sandbox, path);
    setup.change(path);
    // Draft pull requests are off, so the run needs no gh.
    doubles.settings->setCreateDraftPullRequests(false);
    AppModel& model = listedModel();
    const std::optional<Worktree> worktree = listed(model, path);
    ASSERT_TRUE(worktree);
    CleanupReviewSession session(model, *worktree);

    session.begin();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();
    // The review's count of tracked changes matches the setup.
    EXPECT_TRUE(reviewRows(session.foundRows()).contains("Tracked changes=" + QString::number(setup.reviewedChanges)))
        << reviewRows(session.foundRows()).join(", ").toStdString();
    EXPECT_EQ(session.requiresPreservation(), setup.reviewedChanges > 0);
    ASSERT_TRUE(session.plan());
    EXPECT_EQ(session.plan()->trackedPathsToCommit.size(), setup.reviewedChanges);
    // Read before start, to find the branch on the remote afterwards.
    const QString recoveryBranch = session.recoveryBranch();

    session.start();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::finished));
    ASSERT_TRUE(session.receipt());
    EXPECT_EQ(session.receipt()->outcome, CleanupOutcome::succeeded) << session.errorText().toStdString();
    EXPECT_FALSE(QFile::exists(path));
    const QByteArray onTheRemote =
        fixture.sandbox.git(fixture.remote, {"for-each-ref", "--format=%(refname)", "refs/heads/" + recoveryBranch});
    // The recovery branch reaches the remote only when there was a change to preserve.
    EXPECT_EQ(onTheRemote.isEmpty(), setup.reviewedChanges == 0) << onTheRemote.toStdString();
}

// rowName turns each setup's words into the instance's name.
INSTANTIATE_TEST_SUITE_P(CleanupReviewSession, ReviewOfAFilteredWorktree, ::testing::ValuesIn(filteredWorktrees),
                         [](const auto& info) { return rowName(info.param.words); });

// A project on a GitLab server: gh, signed in to github.com, cannot serve it, and github.com's
// repository of the same owner and name is another's. The review offers no draft, names no
// repository for it, says why in one sentence, and gh is asked nothing about the project.
TEST_F(CleanupReviewSessionTest, TheReviewOffersNoDraftForAProjectOnAHostGhDoesNotServe)
{
    GitHubForge forge;
    // Origin points to a GitLab host, while gh is signed in to github.com.
    forge.projectAt(fixture.sandbox, fixture.repository, "git@gitlab.example.com:team/app.git");
    const QString path = dirtyWorktree("fix");
    doubles.useGitHubCLI(forge.gh.executablePath());
    AppModel& model = listedModel();
    ASSERT_TRUE(model.githubStatus().isAuthenticated());
    const std::optional<Worktree> worktree = listed(model, path);
    ASSERT_TRUE(worktree);

    CleanupReviewSession session(model, *worktree);
    session.begin();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();

    EXPECT_EQ(session.remoteName(), "origin");
    EXPECT_FALSE(session.pullRequestOffered());
    EXPECT_EQ(session.pullRequestRepository(), "");
    // The sentence is built from the project and the GitLab host, then found exactly once among
    // the warnings.
    const QString why =
        PullRequestTarget::notOnGitHubText(GitHubForge::project, GitHubRemoteHost{"gitlab.example.com", {}, {}});
    EXPECT_EQ(why, "No draft pull request is opened: the repository it would be proposed to, team/app, is on "
                   "gitlab.example.com, where gh is not signed in. The work is still pushed to the recovery branch.");
    EXPECT_EQ(session.warnings().count(why), 1) << session.warnings().join(" | ").toStdString();
    // No pr- command ran at all for this project.
    for (const FakeGitHubCLI::Call& call : forge.gh.calls())
        EXPECT_FALSE(call.command.startsWith("pr-")) << call.arguments.join(' ').toStdString();
}

// gh answered at the review, which offered the draft; by the run the host fails, and the run's own
// preflight withholds the draft: the run goes on, and the finished review says that no draft was
// opened and why, in gh's words. A draft the review showed off (withheld there) is not asked of the
// run, which then opens none even where gh answers again.
TEST_F(CleanupReviewSessionTest, TheFinishedReviewSaysWhyTheDraftItOfferedWasNotOpened)
{
    GitHubForge forge;
    forge.forkPushedByDefault(fixture.sandbox, fixture.repository);
    const QString offered = dirtyWorktree("offered");
    const QString withheldAtReview = dirtyWorktree("withheld");
    doubles.useGitHubCLI(forge.gh.executablePath());
    AppModel& model = listedModel();
    ASSERT_TRUE(model.githubStatus().isAuthenticated());
    // gh's 502 error, given on standard error with exit code 1.
    const QByteArray words = FakeGitHubCLI::badGatewayError();
    const QString said = "No draft pull request is opened: gh could not list this branch's pull requests, and a draft "
                         "might propose merged work again. gh said: HTTP 502: Bad Gateway "
                         "(https://api.github.com/graphql). The work is still pushed to the recovery branch.";
    // Counts the gh calls of one command made so far.
    const auto pullRequestCalls = [&forge](const QString& command) {
        QList<FakeGitHubCLI::Call> calls = forge.gh.calls();
        calls.removeIf([&command](const FakeGitHubCLI::Call& call) { return call.command != command; });
        return calls.size();
    };

    // Offered at the review (gh's first list), withheld at the run (its second).
    forge.gh.answer("pr-list", {{}, words, 1}, 2);
    // Only the second pr-list call fails, the one numbered by the answer's last argument: the
    // review's list succeeds and the run's fails.
    CleanupReviewSession session(model, *listed(model, offered));
    session.begin();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::review)) << session.blockedMessage().toStdString();
    ASSERT_TRUE(session.pullRequestOffered()) << session.warnings().join(" | ").toStdString();
    // The toggle is still on, so the run asks for the draft.
    ASSERT_TRUE(session.createPullRequest());
    session.start();
    ASSERT_TRUE(settles(session, CleanupReviewSession::Phase::finished));
    ASSERT_TRUE(session.receipt());
    EXPECT_EQ(session.receipt()->outcome, CleanupOutcome::succeeded) << session.errorText().toStdString();
    // The run's own list failed, so the finished review says why no draft was opened.
    EXPECT_EQ(session.pullRequestWithheld(), said);
    EXPECT_EQ(pullRequestCalls("pr-create"), 0);

    // Withheld at the review (gh's third list): the run asks gh nothing of a draft, and says nothing of one.
    forge.gh.answer("pr-list", {{}, words, 1}, 3);
    // The third pr-list call, the one made by this second worktree's review, fails.
    CleanupReviewSession second(model, *listed(model, withheldAtReview));
    second.begin();
    ASSERT_TRUE(settles(second, CleanupReviewSession::Phase::review)) << second.blockedMessage().toStdString();
    ASSERT_FALSE(second.pullRequestOffered());
    // The toggle stays on although the draft is not offered.
    ASSERT_TRUE(second.createPullRequest());
    second.start();
    ASSERT_TRUE(second.startedPlan());
    // The started plan drops the draft that the review withheld.
    EXPECT_FALSE(second.startedPlan()->createPullRequest);
    ASSERT_TRUE(settles(second, CleanupReviewSession::Phase::finished));
    ASSERT_TRUE(second.receipt());
    EXPECT_EQ(second.receipt()->outcome, CleanupOutcome::succeeded) << second.errorText().toStdString();
    // Three lists in all; the second run asked for none.
    EXPECT_EQ(pullRequestCalls("pr-list"), 3);
    EXPECT_EQ(pullRequestCalls("pr-create"), 0);
    // Nothing was withheld at the run, so nothing is said.
    EXPECT_EQ(second.pullRequestWithheld(), "");
}
