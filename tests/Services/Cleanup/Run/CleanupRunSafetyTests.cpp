// Preserve-and-clean runs over real git and real files where the work is easy to lose: names that
// are not UTF-8, sensitive ignored folders, a run that stops before its commit, a worktree that was
// never sized.
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Services/Cleanup/Run/PreserveAndCleanRun.h"
#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Storage/StaticVolumeCapacityReader.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Foundation/PathBytes.h"
#include "Support/ByteNamedFiles.h"
#include "Support/CleanupRunFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnprivilegedChild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <sys/stat.h>

namespace CleanupRunSafety {

// Ignores `patterns` in every worktree of the fixture's repository, besides its .gitignore.
void exclude(const CleanupRunFixture& f, const QByteArray& patterns)
{
    // Opening in Append mode keeps any patterns already in the exclude file. Each pattern must end
    // with its own newline, as every call here does.
    QFile file(f.repository + "/.git/info/exclude");
    // A failed ASSERT in this void helper returns only from the helper. The calling test goes on,
    // so its later checks report the fault.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(patterns);
}

// Every fact of the worktree that a user would see with git: branch and HEAD, each file's state
// in the index and the working tree, the index entries themselves, and the local branches.
QByteArray gitState(const CleanupRunFixture& f)
{
    // The four outputs are joined with newlines into one byte string, so one equality compares
    // everything. With -z, paths come out as raw bytes, unquoted. --ignored=matching also lists
    // ignored files, so an archive or a removal shows up as a difference.
    return f.git(f.worktree, {"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all", "--ignored=matching"})
        + '\n' + f.git(f.worktree, {"ls-files", "--stage", "-z"}) + '\n'
        + f.git(f.worktree, {"for-each-ref", "--format=%(refname) %(objectname)", "refs/heads"}) + '\n'
        + f.git(f.worktree, {"rev-parse", "--symbolic-full-name", "HEAD"});
}

// The vault's entries as relative path bytes and stored contents, read back from its index.
QMap<QByteArray, QByteArray> vaultFiles(const CleanupRunFixture& f)
{
    // QMap keeps its keys sorted, so two maps compare equal whatever order the vault lists its
    // entries in.
    QMap<QByteArray, QByteArray> files;
    // A second service over the same application folder and clock lists the entries from the
    // stored index, not from the fixture's own vault object.
    RecoveryVaultService reread(8 * 1024 * 1024, JsonFileStoreOptions{f.applicationFolder.path(), f.clock});
    for (const RecoveryVaultEntry& entry : reread.entries())
        files.insert(PathBytes::encode(entry.relativePath), ByteNamedFiles::read(entry.storedPath));
    return files;
}

// An absent error summary becomes an empty string, so this can be streamed after any assertion,
// for a succeeded or a failed receipt.
std::string summaryOf(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

// ---- Names that are not UTF-8 ----

TEST(CleanupRunByteNames, LatinOneNamesReachTheRemoteAndTheVaultByteForByte)
{
    CleanupRunFixture f;
    // Only the .env file is ignored. The other two names stay visible to git, giving one file for
    // each route: a tracked change, an untracked file, and the vault.
    exclude(f, ".env.*\n");
    // A tracked file committed under its Latin-1 name, then changed; an untracked one; an ignored,
    // sensitive one.
    ASSERT_TRUE(ByteNamedFiles::write(f.worktree, "caf\xe9.txt", "first\n"));
    // Committing the first version makes the Latin-1 name tracked, so the rewrite below is a
    // modification rather than an untracked file.
    f.git(f.worktree, {"add", "--all"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "latin-1 name"});
    ASSERT_TRUE(ByteNamedFiles::write(f.worktree, "caf\xe9.txt", "changed\n"));
    ASSERT_TRUE(ByteNamedFiles::write(f.worktree, "notes/na\xefve.txt", "untracked\n"));
    ASSERT_TRUE(ByteNamedFiles::write(f.worktree, ".env.d\xe9v", "TOKEN=latin-1\n"));

    CleanupPlan plan = f.plan();
    // The pull request is switched off; the checks below need only the pushed commit and the
    // vault.
    plan.createPullRequest = false;
    // Plans hold paths as QString. The expected value is the decoded form of the raw bytes, and
    // encoding it must give back the same bytes, as the archive check shows.
    EXPECT_EQ(plan.trackedPathsToCommit, QStringList{PathBytes::decode("caf\xe9.txt")});
    EXPECT_EQ(plan.untrackedPathsToCommit, QStringList{PathBytes::decode("notes/na\xefve.txt")});
    ASSERT_EQ(plan.filesToArchive.size(), 1);
    EXPECT_EQ(PathBytes::encode(plan.filesToArchive[0].relativePath), ".env.d\xe9v");

    const CleanupReceipt receipt = f.execute(plan);
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    // The worktree folder being gone shows the removal ran after the work was preserved.
    EXPECT_FALSE(QFileInfo::exists(f.worktree));

    // Reads the recovery branch's commit on the remote as a map from raw path bytes to contents.
    const QMap<QByteArray, QByteArray> pushed = ByteNamedFiles::inCommit(f.sandbox, f.remote, branch);
    EXPECT_EQ(pushed.value("caf\xe9.txt"), "changed\n");
    EXPECT_EQ(pushed.value("notes/na\xefve.txt"), "untracked\n");
    // The sensitive ignored file must never be pushed; it reaches only the vault.
    EXPECT_FALSE(pushed.contains(".env.d\xe9v"));
    EXPECT_EQ(vaultFiles(f), (QMap<QByteArray, QByteArray>{{".env.d\xe9v", "TOKEN=latin-1\n"}}));
    ASSERT_EQ(receipt.recoveryVaultPaths.size(), 1);
    // The stored copy ends with the file's own name bytes, so the vault keeps the original name.
    EXPECT_TRUE(PathBytes::encode(receipt.recoveryVaultPaths[0]).endsWith("/.env.d\xe9v"));
}

// A worktree whose own folder is named "caf\xe9-wt" (moved there with git itself): git lists it and
// answers in it, but Qt's file calls and command arguments cannot name it, so no run may start.
TEST(CleanupRunByteNames, AWorktreeFolderThatIsNotUtf8IsRefusedBeforeAnythingChanges)
{
    CleanupRunFixture f;
    f.writeWork();
    // Built as bytes: the worktree's parent folder plus a name that is not UTF-8.
    const QByteArray moved = PathBytes::encode(QFileInfo(f.worktree).path()) + "/caf\xe9-wt";
    QProcess move;
    move.setWorkingDirectory(f.repository);
    // The shell's printf makes the non-UTF-8 byte from an octal escape. It therefore reaches git
    // as a raw byte, never as a QString argument that Qt would encode. $0, $1 and $2 are git's
    // path, the worktree and its parent folder.
    move.start("/bin/sh", {"-c", "exec \"$0\" worktree move \"$1\" \"$(printf '%s/caf\\351-wt' \"$2\")\"",
                           GitSandbox::gitPath(), f.worktree, QFileInfo(f.worktree).path()});
    ASSERT_TRUE(move.waitForFinished(60'000));
    ASSERT_EQ(move.exitCode(), 0) << move.readAllStandardError().toStdString();
    // Removes the moved folder by its bytes when the test ends, whether or not the assertions
    // pass.
    const ByteNamedFiles::RemovedAtEnd removed(moved);
    // Later fixture calls use the decoded name; only the bytes-based helpers can open it.
    f.worktree = PathBytes::decode(moved);
    const QMap<QByteArray, QByteArray> before = ByteNamedFiles::beneath(f.worktree);
    // Checks that the move kept every file of the work with its contents, so a later equality
    // means nothing was touched.
    for (auto it = f.work.cbegin(); it != f.work.cend(); ++it)
        ASSERT_EQ(before.value(it.key().toUtf8()), it.value()) << it.key().toStdString();
    // Refs here and on the remote are recorded to show that no branch was made or pushed.
    const QByteArray refs = f.git(f.repository, {"for-each-ref"});
    const QByteArray remoteRefs = f.git(f.remote, {"for-each-ref"});

    // Listed and inspected by its bytes: the review sees the work and says why it cannot go.
    const Worktree reviewed = f.reviewed();
    // The counts match the work the fixture wrote, which proves the review read the worktree
    // through its bytes.
    EXPECT_EQ(reviewed.status.untrackedCount, 2);
    EXPECT_EQ(reviewed.status.modifiedCount, 1);
    // The second argument says the worktree needs preservation; preflight still fails with the
    // single non-UTF-8 reason.
    EXPECT_EQ(f.coordinator->preflight(reviewed, true), CleanupPreflightReport::failed(CleanupPreflight::pathNotUtf8Text));

    // The run is executed anyway and must stop with the same text, changing no file, ref or vault
    // entry.
    const CleanupReceipt receipt = f.execute(f.plan());
    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(summaryOf(receipt), CleanupPreflight::pathNotUtf8Text.toStdString());
    EXPECT_EQ(ByteNamedFiles::beneath(f.worktree), before);
    EXPECT_EQ(f.git(f.repository, {"for-each-ref"}), refs);
    EXPECT_EQ(f.git(f.remote, {"for-each-ref"}), remoteRefs);
    EXPECT_TRUE(vaultFiles(f).isEmpty());
    EXPECT_TRUE(receipt.recoveryVaultPaths.isEmpty());
}

// ---- Sensitive ignored folders ----

TEST(CleanupRunSensitiveFolders, EveryFileBeneathTheFolderIsArchivedUnderItsPath)
{
    CleanupRunFixture f;
    exclude(f, "secrets/\n");
    f.write("secrets/prod.key", "-----BEGIN KEY-----\n");
    f.write("secrets/nested/deploy.pem", "pem\n");
    // A relative link to a file beside it, inside the ignored folder.
    ASSERT_TRUE(QFile::link("prod.key", f.worktree + "/secrets/current.key"));
    const CleanupPlan plan = f.plan();
    // Everything new is ignored, so there is nothing to commit; the folder only needs archiving.
    ASSERT_FALSE(plan.requiresPreservation());
    ASSERT_EQ(plan.filesToArchive.size(), 1);
    // The whole folder is one archive item, not one item per file.
    EXPECT_EQ(plan.filesToArchive[0].relativePath, "secrets");
    EXPECT_TRUE(plan.filesToArchive[0].isDirectory);
    // Links are not counted as files, and are kept as links.
    EXPECT_EQ(plan.filesToArchive[0].fileCount, 2);

    const CleanupReceipt receipt = f.execute(plan);
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    // The progress text counts the plan's one archive item, not the two files or three entries
    // beneath it.
    EXPECT_TRUE(f.progress().contains(CleanupProgress{CleanupStage::archivingLocalFiles, QString("1 file(s)")}));
    EXPECT_FALSE(QFileInfo::exists(f.worktree));

    QStringList relativePaths;
    // The entries are expected in path order, as the list checked after the loop shows.
    for (const RecoveryVaultEntry& entry : f.vault->entries()) {
        relativePaths.append(entry.relativePath);
        // The link's entry names what it points to, which the vault keeps beside it.
        const std::optional<QString> linkTarget =
            entry.relativePath == "secrets/current.key" ? std::optional<QString>("prod.key") : std::nullopt;
        EXPECT_EQ(entry.linkTarget, linkTarget);
        // Only the link's entry carries a target, and its reason is derived with that target and
        // the matching flag.
        EXPECT_EQ(entry.reason,
                  RecoveryVaultEntry::reasonFor(IgnoredEntryClass::sensitive, false, linkTarget, std::nullopt, linkTarget.has_value()));
    }
    EXPECT_EQ(relativePaths, (QStringList{"secrets/current.key", "secrets/nested/deploy.pem", "secrets/prod.key"}));
    EXPECT_EQ(vaultFiles(f).value("secrets/prod.key"), "-----BEGIN KEY-----\n");
    EXPECT_EQ(vaultFiles(f).value("secrets/nested/deploy.pem"), "pem\n");
    // The receipt names every copy; the link is kept as a link.
    ASSERT_EQ(receipt.recoveryVaultPaths.size(), 3);
    EXPECT_TRUE(receipt.recoveryVaultPaths[0].endsWith("/secrets/current.key"));
    // The vault's copy of the link points at the vault's copy of prod.key, the third path in
    // sorted order, rather than back into the removed worktree.
    EXPECT_EQ(QFileInfo(receipt.recoveryVaultPaths[0]).symLinkTarget(), QFileInfo(receipt.recoveryVaultPaths[2]).filePath());
    EXPECT_TRUE(receipt.recoveryVaultPaths[1].endsWith("/secrets/nested/deploy.pem"));
}

// A folder file the vault cannot take stops the run before anything is removed.
struct FolderRefusal {
    // Used as the test name suffix and as the printed parameter.
    const char* name;
    qint64 vaultMaximumFileBytes;
    qint64 freeBytes;
    QString summary;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const FolderRefusal& value, std::ostream* out)
{
    *out << value.name;
}

class SensitiveFolderTheVaultCannotTake : public ::testing::TestWithParam<FolderRefusal> {};

TEST_P(SensitiveFolderTheVaultCannotTake, StopsTheRunWithTheReasonBeforeAnythingIsRemoved)
{
    const FolderRefusal& refusal = GetParam();
    CleanupRunFixture f;
    exclude(f, "secrets/\n");
    f.write("secrets/small.key", "k\n");
    // 64 bytes, so a per-file limit of 63 refuses exactly this file.
    f.write("secrets/big.key", QByteArray(64, 'x'));
    // A fixed volume of 1,000,000 bytes whose free space is the case's value.
    const auto capacity = std::make_shared<StaticVolumeCapacityReader>(StorageSnapshot{
        .volumePath = "/", .volumeName = "disk", .totalCapacity = 1'000'000, .availableCapacity = refusal.freeBytes});
    // The vault gets the case's limit and capacity; the coordinator reuses every other service of
    // the fixture.
    const auto vault = std::make_shared<RecoveryVaultService>(
        refusal.vaultMaximumFileBytes, JsonFileStoreOptions{f.applicationFolder.path(), f.clock}, capacity);
    const CleanupCoordinator coordinator(GitCommandRunner(f.runner, GitSandbox::gitPath()), f.github, vault, f.receipts,
                                         f.inspector, f.activeRepositories, f.clock);
    const CleanupPlan plan = f.plan();
    ASSERT_EQ(plan.filesToArchive.size(), 1);

    QList<CleanupStage> stages;
    // Records a stage only when it differs from the last one, so repeated progress within one
    // stage counts once.
    const CleanupReceipt receipt = coordinator.execute(plan, [&](const CleanupProgress& p) {
        if (stages.isEmpty() || stages.last() != p.stage)
            stages.append(p.stage);
    });

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_EQ(receipt.errorSummary.text(), refusal.summary);
    // The archive fails straight after preflight, before any git stage, which is why the worktree
    // and both files are untouched.
    EXPECT_EQ(stages, (QList<CleanupStage>{CleanupStage::preflight, CleanupStage::archivingLocalFiles, CleanupStage::failed}));
    EXPECT_TRUE(receipt.recoveryVaultPaths.isEmpty());
    EXPECT_TRUE(vault->entries().empty());
    EXPECT_EQ(ByteNamedFiles::beneath(f.worktree + "/secrets"),
              (QMap<QByteArray, QByteArray>{{"big.key", QByteArray(64, 'x')}, {"small.key", "k\n"}}));
    // Both worktrees are still listed: the repository's own and the fixture's.
    EXPECT_EQ(f.git(f.repository, {"worktree", "list", "--porcelain"}).count("worktree "), 2);
}

INSTANTIATE_TEST_SUITE_P(
    CleanupRun, SensitiveFolderTheVaultCannotTake,
    ::testing::Values(
        FolderRefusal{"AFileOverTheLimit", 63, 1'000'000,
                      "The Recovery Vault could not store the files. secrets/big.key is " + ByteFormatting::string(64)
                          + "; review it manually."},
        FolderRefusal{"TooLittleFreeSpace", 1024, 100,
                      Failure(TallowmereError::insufficientTemporaryStorage(132, 100)).description()}),
    [](const auto& info) { return std::string(info.param.name); });

// As an ordinary user, so the denial is real: a sensitive folder holding a file that cannot be
// read, or a folder that cannot be listed, fails the archive with the reason and indexes nothing.
int reportUnreadableFolderFiles(const QString& root)
{
    const QString worktree = root + "/worktree";
    QDir().mkpath(worktree);
    // Both cases run in one child process. Each builds its own folder with a readable a.key and a
    // locked/b.key.
    for (const char* name : {"unreadable-file", "unlistable-folder"}) {
        const QString secrets = worktree + "/" + name;
        ByteNamedFiles::write(worktree, QByteArray(name) + "/a.key", "readable");
        ByteNamedFiles::write(worktree, QByteArray(name) + "/locked/b.key", "private");
        // The first case locks the file itself; the second locks its folder, so it cannot be
        // listed.
        const QString locked = QString(name) == "unreadable-file" ? secrets + "/locked/b.key" : secrets + "/locked";
        ::chmod(QFile::encodeName(locked).constData(), 0);
        // The entry is built by hand as a sensitive directory, so the vault is driven without a
        // review.
        IgnoredEntry folder;
        folder.name = folder.relativePath = name;
        folder.isDirectory = true;
        folder.classification = IgnoredEntryClass::sensitive;
        // A capacity of 1 << 30 bytes and a 1024-byte limit leave room for both files, so only the
        // denied read can make the archive fail.
        RecoveryVaultService vault(1024, JsonFileStoreOptions{root + "/app", std::make_shared<ManualClock>(QDateTime::currentDateTimeUtc())},
                                   std::make_shared<StaticVolumeCapacityReader>(StorageSnapshot{.availableCapacity = 1 << 30}));
        const auto archived = vault.archive({folder}, worktree, "harbor", QUuid::createUuid(), 90);
        // The parent test reads these lines from standard output: either "archived" or the error's
        // description.
        std::printf("%s\n", qUtf8Printable(archived ? QStringLiteral("archived") : archived.error().description()));
        std::printf("entries: %d\n", static_cast<int>(vault.entries().size()));
        ::chmod(QFile::encodeName(locked).constData(), 0700);
    }
    // Exit code 0 means the child ran to the end; the results are carried in the printed lines.
    return 0;
}

// Registers the function under this name at static initialisation. The child receives the folder
// path as its first argument.
const bool registeredUnreadableFolderFiles = UnprivilegedChild::add(
    "vault-unreadable-folder-files", [](const QStringList& arguments) { return reportUnreadableFolderFiles(arguments.at(0)); });

TEST(CleanupRunSensitiveFolders, AFileOrFolderBeneathThatCannotBeReadFailsTheArchive)
{
    TemporaryFolder folder;
    // The owner and others get read, write and execute, so the ordinary user can create and enter
    // folders inside it.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                             | QFile::WriteOther | QFile::ExeOther);
    UnprivilegedChild::openWayTo("/", folder.filePath("x"));
    const auto outcome = UnprivilegedChild::run("vault-unreadable-folder-files", {folder.path()});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();
    const QStringList lines = outcome.output.split('\n', Qt::SkipEmptyParts);
    // Two lines per case: the archive result, then the entry count.
    ASSERT_EQ(lines.size(), 4) << outcome.output.toStdString();
    const QString vaultFailure = "The Recovery Vault could not store the files. ";
    // The target path inside the vault varies, so only the message's start and end are checked.
    EXPECT_TRUE(lines[0].startsWith(vaultFailure + "Could not copy " + folder.path() + "/worktree/unreadable-file/locked/b.key to "))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(": Permission denied")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "entries: 0");
    // Listing fails on the locked folder itself, so its path, not b.key's, is named.
    EXPECT_EQ(lines[2], vaultFailure + "Could not read " + folder.path() + "/worktree/unlistable-folder/locked: Permission denied");
    EXPECT_EQ(lines[3], "entries: 0");
}

// ---- A run that stops before its commit ----

struct StopBeforeCommit {
    const char* name;
    // Brings the worktree into the state the user left it in, before the review.
    std::function<void(CleanupRunFixture&)> before;
    // Makes the run stop after the recovery branch was made.
    std::function<void(CleanupRunFixture&, CleanupPlan&)> stop;
    // This stage must appear in the progress reported for the run.
    CleanupStage failingStage;
};

void PrintTo(const StopBeforeCommit& value, std::ostream* out)
{
    *out << value.name;
}

// A hook that exits 1 makes git commit fail. The unused plan parameter lets this serve as a stop
// function.
void refuseCommits(CleanupRunFixture& f, CleanupPlan&)
{
    f.sandbox.installHook(f.repository + "/.git", "pre-commit", "#!/bin/sh\necho 'hook says no' >&2\nexit 1\n");
}

const StopBeforeCommit stopsBeforeCommit[] = {
    {"PreCommitHookRefusesWhatTheUserStagedByHand",
     [](CleanupRunFixture& f) {
         // The staged version differs from the working tree, and an intent-to-add entry sits in
         // the index. gitState must show all three unchanged afterwards.
         f.writeWork();
         // One version staged, another in the working tree, and a file only intended to be added.
         f.write("src/app.txt", "staged by hand\n");
         f.git(f.worktree, {"add", "src/app.txt"});
         f.write("src/app.txt", "app, changed\n");
         f.git(f.worktree, {"add", "--intent-to-add", "notes/idea.txt"});
     },
     refuseCommits, CleanupStage::committing},
    {"StagingRefusesAReviewedFileThatIsGone", [](CleanupRunFixture& f) { f.writeWork(); },
     [](CleanupRunFixture&, CleanupPlan& plan) { plan.untrackedPathsToCommit.append("gone.txt"); }, CleanupStage::staging},
    {"PreCommitHookRefusesOnADetachedHead",
     [](CleanupRunFixture& f) {
         // With a detached HEAD there is no branch to return to, so the run must restore the
         // detached state.
         f.git(f.worktree, {"switch", "--quiet", "--detach"});
         f.writeWork();
     },
     refuseCommits, CleanupStage::committing},
};

class RunStoppedBeforeItsCommit : public ::testing::TestWithParam<StopBeforeCommit> {};

TEST_P(RunStoppedBeforeItsCommit, LeavesTheWorktreeExactlyAsItWas)
{
    const StopBeforeCommit& step = GetParam();
    CleanupRunFixture f;
    // Order matters: state, review, stop, then the snapshot. Only the run's own effects can then
    // differ from it.
    step.before(f);
    CleanupPlan plan = f.plan();
    plan.createPullRequest = false;
    step.stop(f, plan);
    const QByteArray before = gitState(f);

    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_TRUE(f.stages().contains(step.failingStage));
    // The failure text ends with the left-as-it-was sentence, after a space.
    EXPECT_TRUE(receipt.errorSummary.text().value_or("").endsWith(" " + PreserveAndCleanRun::leftAsItWasText)) << summaryOf(receipt);
    // The run made the branch and removed it again, so the receipt names none.
    EXPECT_FALSE(receipt.recoveryBranch.has_value());
    EXPECT_EQ(gitState(f), before);
    EXPECT_FALSE(f.remoteBranch(branch).has_value());
    EXPECT_TRUE(f.workIsInWorktree());
    // Exactly one receipt is stored: the failed one.
    EXPECT_EQ(f.receipts->all(), (std::vector<CleanupReceipt>{receipt}));
}

INSTANTIATE_TEST_SUITE_P(CleanupRun, RunStoppedBeforeItsCommit, ::testing::ValuesIn(stopsBeforeCommit),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CleanupRunStoppedBeforeItsCommit, TheNextRunStartsFromTheUsersBranch)
{
    CleanupRunFixture f;
    f.writeWork();
    CleanupPlan plan = f.plan();
    refuseCommits(f, plan);
    ASSERT_EQ(f.execute(plan).outcome, CleanupOutcome::failed);
    // A hook that exits 0 replaces the refusing one, so the second run can commit.
    f.sandbox.installHook(f.repository + "/.git", "pre-commit", "#!/bin/sh\nexit 0\n");

    const CleanupReceipt receipt = f.execute(f.plan());
    EXPECT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    // The second run starts on "feature", which shows the first run switched back rather than
    // leaving the worktree on the recovery branch.
    EXPECT_EQ(receipt.originalBranch, QString("feature"));
    EXPECT_TRUE(f.workIsInCommit(branch));
}

TEST(CleanupRunStoppedBeforeItsCommit, ARecoveryBranchThatWasThereBeforeIsKept)
{
    CleanupRunFixture f;
    f.writeWork();
    // A branch of that name at HEAD's commit is reused, and is not the run's to delete.
    f.git(f.worktree, {"branch", branch});
    CleanupPlan plan = f.plan();
    refuseCommits(f, plan);

    const CleanupReceipt receipt = f.execute(plan);
    EXPECT_TRUE(receipt.errorSummary.text().value_or("").endsWith(PreserveAndCleanRun::leftAsItWasText)) << summaryOf(receipt);
    EXPECT_EQ(f.currentBranch(), "feature");
    // After the failure the branch still exists and still points at HEAD's commit.
    EXPECT_EQ(f.sandbox.revision(f.repository, branch), f.head(f.worktree));
}

// ---- A worktree that was never sized ----

TEST(CleanupRunUnsized, MeasuresTheWorktreeJustBeforeRemovingIt)
{
    CleanupRunFixture f;
    f.writeWork();
    // 256 KiB makes the real size clearly differ from the plan's zero.
    f.write("build/output.bin", QByteArray(256 * 1024, 'b'));
    CleanupPlan plan = f.plan();
    // The plan claims an unmeasured size of 0.
    plan.worktree.sizeBytes = 0;
    plan.worktree.sizeIsEstimated = true;
    // Measured before the run, so the total includes every file the run will remove.
    const auto measured = DirectorySizeScanner::scan(f.worktree);
    ASSERT_TRUE(measured.has_value());
    ASSERT_GT(measured->totalBytes, 256 * 1024);

    const CleanupReceipt receipt = f.execute(plan);
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    // The receipt carries the measured total, not the plan's 0, so the run sized the worktree
    // itself.
    EXPECT_EQ(receipt.reclaimedBytes, measured->totalBytes);
    EXPECT_EQ(receipt.sizeBeforeBytes, measured->totalBytes);
    // The stored receipt carries the measured total as well.
    EXPECT_EQ(f.receipts->all().front().reclaimedBytes, measured->totalBytes);
}

// ---- Everything at once ----

// Every file of the worktree, by its bytes, is on the remote's recovery branch or in the vault
// with the same contents once the worktree is gone.
TEST(CleanupRunEveryByte, ASensitiveFolderLatinOneNamesAndAnIgnoredEnvAllSurvive)
{
    CleanupRunFixture f;
    exclude(f, "secrets/\n.env.*\n");
    ASSERT_TRUE(ByteNamedFiles::write(f.worktree, "caf\xe9.txt", "first\n"));
    f.git(f.worktree, {"add", "--all"});
    f.git(f.worktree, {"commit", "--quiet", "-m", "latin-1 name"});
    f.writeWork();
    ASSERT_TRUE(ByteNamedFiles::write(f.worktree, "caf\xe9.txt", "changed\n"));
    ASSERT_TRUE(ByteNamedFiles::write(f.worktree, "d\xe9j\xe0/vu.txt", "untracked, latin-1 folder\n"));
    ASSERT_TRUE(ByteNamedFiles::write(f.worktree, ".env.d\xe9v", "TOKEN=latin-1\n"));
    ASSERT_TRUE(ByteNamedFiles::write(f.worktree, "secrets/prod.key", "key\n"));
    ASSERT_TRUE(ByteNamedFiles::write(f.worktree, "secrets/cl\xe9/deploy.pem", "pem\n"));
    const QMap<QByteArray, QByteArray> before = ByteNamedFiles::beneath(f.worktree);
    // The count pins the snapshot, so a file dropped on the way would be noticed.
    ASSERT_EQ(before.size(), 11);

    CleanupPlan plan = f.plan();
    plan.createPullRequest = false;
    const CleanupReceipt receipt = f.execute(plan);
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));

    const QMap<QByteArray, QByteArray> pushed = ByteNamedFiles::inCommit(f.sandbox, f.remote, branch);
    const QMap<QByteArray, QByteArray> vaulted = vaultFiles(f);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // The "<absent>" default keeps a missing key from matching a file whose contents are
        // empty.
        const bool kept = pushed.value(it.key(), "<absent>") == it.value() || vaulted.value(it.key(), "<absent>") == it.value();
        // Keys are printed as hex because the names are not UTF-8.
        EXPECT_TRUE(kept) << it.key().toHex().toStdString() << " is neither on the remote nor in the vault";
    }
    // The receipt names one stored path for each vault file.
    EXPECT_EQ(receipt.recoveryVaultPaths.size(), vaulted.size());
    EXPECT_EQ(vaulted.size(), 4);
}

} // namespace CleanupRunSafety
