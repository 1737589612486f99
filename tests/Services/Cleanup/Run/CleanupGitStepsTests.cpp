/*
 * Tests the git steps a cleanup run takes on a worktree: moving onto a recovery branch, staging
 * reviewed paths, committing, pushing to the remote, checking the remote branch, removing the
 * worktree and confirming it is gone. Most tests share a PreservationFixture that builds a
 * repository, a linked worktree and a bare remote, and take their CleanupGitSteps and CleanupPlan
 * from it. The fixture's recording runner lets tests assert the exact git argument lists, working
 * folders, timeouts and environments. Interceptors on that runner stand in for git failures that
 * are hard to cause, so each error text can be traced to the Failure it becomes. Steps are called
 * in the run's order where one needs the last: the recovery branch before the push, staging before
 * the commit.
 */
#include "Services/Cleanup/Run/CleanupGitSteps.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Support/FileContents.h"
#include "Support/PreservationFixture.h"
#include "Support/RecoveryBranch.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/SshSigningKey.h"
#include "Support/StandInSsh.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;


// Turns C string literals into a QStringList through fromUtf8, so an expected argument list can be
// written inline and then extended with `<<` for QString parts such as the branch name or a path.
QStringList args(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* item : list)
        result << QString::fromUtf8(item);
    return result;
}

// Where the worktree's HEAD stands when the recovery branch is asked for.
struct HeadPosition {
    // Label given to SCOPED_TRACE, so a failing pass says which HEAD position it ran with.
    const char* name;
    // True runs `git switch --detach` at the current commit before the step; false switches to the
    // "feature" branch. Either way HEAD stays at the same commit, so only the position differs.
    bool detach;
};
// Tests that loop over both positions expect the same outcome from each: a detached HEAD must be
// handled like one on a branch.
const HeadPosition headPositions[] = {{"on the worktree's branch", false}, {"on a detached HEAD", true}};

// Collapses a Result into one QString, "success" or the error's description, so a table of cases
// can hold a single expected text for both outcomes.
QString describe(const Result<void>& result)
{
    return result ? QStringLiteral("success") : result.error().description();
}

// Members are initialised in declaration order, so the fixture is built before steps, plan and
// mainHead are read from it; moving the fixture below them would read an unbuilt object.
class CleanupGitStepsTest : public ::testing::Test {
protected:
    PreservationFixture fixture;
    // Steps bound to the fixture's recording runner: every git command they run appears in
    // fixture.runner's argument lists and invocations.
    CleanupGitSteps steps = fixture.steps();
    CleanupPlan plan = fixture.plan();
    // The main repository's HEAD before any test commits; once the worktree commits, it serves as
    // a commit other than the worktree's HEAD.
    QString mainHead = fixture.head(fixture.repository);
};

// ---- Recovery branch ----

TEST_F(CleanupGitStepsTest, MissingRecoveryBranchIsCreatedAtHeadInOneRunAndKeepsChanges)
{
    // A commit of the worktree's own makes its HEAD differ from mainHead, so a branch created at
    // HEAD can be told apart from one at main's commit.
    fixture.commitInWorktree("work.txt", "own commit\n");
    const QString head = fixture.head(fixture.worktree);
    // An uncommitted change that the move onto the branch must leave in place, checked below
    // through `status --porcelain`.
    fixture.write("README.md", "changed, not committed\n");

    const auto created = steps.createRecoveryBranch(plan);
    ASSERT_TRUE(created.has_value()) << created.error().description().toStdString();
    EXPECT_EQ(*created, branch);
    EXPECT_EQ(fixture.currentBranch(), branch);
    EXPECT_EQ(fixture.head(fixture.worktree), head);
    EXPECT_EQ(fixture.git({"status", "--porcelain"}), " M README.md\n");
    // Exactly two git calls: `show-ref --verify --quiet` on the full ref name to learn the branch
    // is missing, then one `switch --create`, which makes the branch and moves onto it in a single
    // run.
    EXPECT_EQ(fixture.runner->argumentLists(),
              (QList<QStringList>{args({"show-ref", "--verify", "--quiet"}) << "refs/heads/" + branch,
                                  args({"switch", "--create"}) << branch}));
}

TEST_F(CleanupGitStepsTest, RecoveryBranchThatIsCheckedOutIsReusedWithoutSwitching)
{
    // The test itself creates and checks out the recovery branch, so the step finds HEAD already
    // on it.
    fixture.git({"switch", "--quiet", "--create", branch});
    fixture.commitInWorktree("work.txt", "on the recovery branch\n");

    const auto reused = steps.createRecoveryBranch(plan);
    ASSERT_TRUE(reused.has_value()) << reused.error().description().toStdString();
    EXPECT_EQ(*reused, branch);
    // `value(0)` yields an empty string for an empty list, so the check also holds for an
    // invocation without arguments.
    for (const QStringList& arguments : fixture.runner->argumentLists())
        EXPECT_NE(arguments.value(0), "switch") << arguments.join(' ').toStdString();
}

TEST_F(CleanupGitStepsTest, ExistingRecoveryBranchAtHeadsCommitIsSwitchedTo)
{
    fixture.commitInWorktree("work.txt", "own commit\n");
    const QString head = fixture.head(fixture.worktree);
    // The branch exists at the worktree's HEAD commit but is not checked out, the case where a
    // plain switch suffices.
    fixture.git({"branch", branch, head});

    for (const HeadPosition& c : headPositions) {
        SCOPED_TRACE(c.name);
        // After a pass the worktree sits on the recovery branch; switching back to "feature" or
        // detaching at the same commit sets up the next pass.
        fixture.git({"switch", "--quiet", c.detach ? "--detach" : "feature"});
        fixture.write("README.md", "changed, not committed\n");
        // Cleared each pass so `last()` below is this pass's final command.
        fixture.runner->clear();

        const auto switched = steps.createRecoveryBranch(plan);
        ASSERT_TRUE(switched.has_value()) << switched.error().description().toStdString();
        EXPECT_EQ(fixture.currentBranch(), branch);
        EXPECT_EQ(fixture.head(fixture.worktree), head);
        EXPECT_EQ(fixture.git({"status", "--porcelain"}), " M README.md\n");
        // An existing branch at HEAD is reached with a plain `switch`, without `--create`.
        EXPECT_EQ(fixture.runner->argumentLists().last(), args({"switch"}) << branch);
    }
}

// Switching to a branch elsewhere would push the old branch and remove the worktree with its own
// commits: the step stops instead, before anything changes.
TEST_F(CleanupGitStepsTest, ExistingRecoveryBranchAtAnotherCommitIsRefusedAndNothingChanges)
{
    // The branch is made at main's commit before the worktree's own commit, so it ends up at
    // another commit than HEAD.
    fixture.git({"branch", branch, mainHead});
    fixture.commitInWorktree("work.txt", "own commit\n");
    const QString head = fixture.head(fixture.worktree);

    for (const HeadPosition& c : headPositions) {
        SCOPED_TRACE(c.name);
        fixture.git({"switch", "--quiet", c.detach ? "--detach" : "feature"});
        const QString before = fixture.currentBranch();
        fixture.write("README.md", "changed, not committed\n");

        const auto refused = steps.createRecoveryBranch(plan);
        ASSERT_FALSE(refused.has_value());
        // The refusal arrives as CommandFailed, carrying the command, git's exit code and a
        // message.
        const auto* failed = refused.error().as<TallowmereError::CommandFailed>();
        ASSERT_NE(failed, nullptr) << refused.error().description().toStdString();
        EXPECT_EQ(failed->command, "git switch --create " + branch);
        EXPECT_EQ(failed->exitCode, 128);
        // The message is git's own fatal line, then a sentence saying why the step went no further
        // and that nothing changed.
        EXPECT_EQ(failed->message, "fatal: a branch named '" + branch + "' already exists\nThe branch " + branch
                      + " already exists at another commit than this worktree's HEAD; switching to it would leave the "
                        "worktree's own commits off the recovery branch, so nothing was changed.");

        // Everything the step could have moved is checked unchanged: the worktree's branch or
        // detached state, its HEAD, main's HEAD, where the recovery branch points and the
        // uncommitted change.
        EXPECT_EQ(fixture.currentBranch(), before);
        EXPECT_EQ(fixture.head(fixture.worktree), head);
        EXPECT_EQ(fixture.head(fixture.repository), mainHead);
        EXPECT_EQ(QString::fromUtf8(fixture.git({"rev-parse", "refs/heads/" + branch})).trimmed(), mainHead);
        EXPECT_EQ(fixture.git({"status", "--porcelain"}), " M README.md\n");
    }
}

TEST_F(CleanupGitStepsTest, BranchRunsGitRefusesBecomeCommandFailed)
{
    // A name git does not accept.
    CleanupPlan invalid = plan;
    // Git does not accept ".." inside a ref name, so `switch --create` fails with exit code 128.
    invalid.recoveryBranch = "bad..name";
    const auto created = steps.createRecoveryBranch(invalid);
    ASSERT_FALSE(created.has_value());
    // The failure is git's command, exit code and fatal line with nothing added, unlike the
    // refusal above.
    EXPECT_EQ(created.error(), Failure(TallowmereError::commandFailed("git switch --create bad..name", 128,
                                                                      "fatal: 'bad..name' is not a valid branch name")));

    // A branch at HEAD's commit that another worktree has checked out.
    fixture.sandbox.git(fixture.repository, {"switch", "--quiet", "--create", branch, fixture.head(fixture.worktree)});
    // The main worktree now has the recovery branch checked out at the worktree's HEAD commit, and
    // git refuses to switch a second worktree onto a branch checked out elsewhere.
    const auto switched = steps.createRecoveryBranch(plan);
    ASSERT_FALSE(switched.has_value());
    const auto* failed = switched.error().as<TallowmereError::CommandFailed>();
    ASSERT_NE(failed, nullptr) << switched.error().description().toStdString();
    EXPECT_EQ(failed->command, "git switch " + branch);
    EXPECT_EQ(failed->exitCode, 128);
    EXPECT_TRUE(failed->message.contains("already")) << failed->message.toStdString();
    // The failed switch leaves the worktree on "feature".
    EXPECT_EQ(fixture.currentBranch(), "feature");
}

// The run's own move onto its recovery branch changes no file and is no checkout of the user's: a
// post-checkout hook that installs dependencies would outlast the step, so none runs for it.
TEST_F(CleanupGitStepsTest, MovingOntoTheRecoveryBranchRunsNoCheckoutHook)
{
    // The hook touches this file; its absence after the step shows the hook never ran.
    const QString ran = fixture.sandbox.filePath("post-checkout-ran");
    // Installed in the main repository's .git folder, whose hooks linked worktrees share; the
    // two-minute sleep would also make any run that waited on the hook slow.
    fixture.installHook(QDir(fixture.repository).filePath(".git"), "post-checkout",
                        "#!/bin/sh\ntouch '" + ran.toUtf8() + "'\nsleep 120\n");

    // The first pass creates the branch; the second finds it existing at HEAD and switches to it,
    // so both paths of the step are covered.
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "an existing branch at HEAD" : "a new branch");
        // Back on the user's branch without a checkout; the recovery branch stays at HEAD.
        if (exists)
            fixture.git({"symbolic-ref", "HEAD", "refs/heads/feature"});
        // The step must succeed and land on the branch in both passes, with the marker still
        // absent.
        const auto moved = steps.createRecoveryBranch(plan);
        ASSERT_TRUE(moved.has_value()) << moved.error().description().toStdString();
        EXPECT_EQ(fixture.currentBranch(), branch);
        // Checked right after the step, while a hook started by it would still be sleeping after
        // its touch.
        EXPECT_FALSE(QFileInfo::exists(ran));
    }
}

// ---- Staging ----

TEST_F(CleanupGitStepsTest, StagesExactlyTheNamedPathsWithoutGlobsOrMagic)
{
    // The two commits give a tracked file to modify and one to delete, so staging must record both
    // a change and a removal.
    fixture.commitInWorktree("tracked.txt", "one\n");
    fixture.commitInWorktree("gone.txt", "to be deleted\n");
    fixture.write("tracked.txt", "two\n");
    // Deleted on disk only: the reviewed name "gone.txt" must stage the deletion.
    QFile::remove(QDir(fixture.worktree).filePath("gone.txt"));
    // Names that read as patterns, and files each pattern would also match.
    for (const char* name : {"[id].tsx", "i.tsx", "d.tsx", "*", "other.txt", ":(glob)*.tsx", ":!other.txt",
                                "-n", "folder/a.txt", "folder/b.txt", "sp ace\ttab"})
        fixture.write(name, "new\n");

    // Names git would read as globs ("[id].tsx", "*"), as pathspec magic (":(glob)*.tsx",
    // ":!other.txt"), as an option ("-n"), a folder and a name with a space and a tab. Each must
    // be taken literally; "folder/" stages every file inside it.
    const QStringList reviewed{"tracked.txt", "gone.txt", "[id].tsx", "*", ":(glob)*.tsx", ":!other.txt", "-n",
                               "folder/", "sp ace\ttab"};
    const auto staged = steps.stage(reviewed, fixture.worktree);
    ASSERT_TRUE(staged.has_value()) << staged.error().description().toStdString();
    // Sorted list of what is staged: each literal name plus both files of the folder. d.tsx, i.tsx
    // and other.txt, which the globs would have matched, are absent.
    EXPECT_EQ(fixture.stagedPaths(), (QStringList{"*", "-n", ":!other.txt", ":(glob)*.tsx", "[id].tsx",
                                                  "folder/a.txt", "folder/b.txt", "gone.txt", "sp ace\ttab",
                                                  "tracked.txt"}));
    // Those three remain untracked, confirming no name was expanded as a pattern.
    EXPECT_EQ(fixture.git({"status", "--porcelain", "--untracked-files=all", "--", "d.tsx", "i.tsx", "other.txt"}),
              "?? d.tsx\n?? i.tsx\n?? other.txt\n");

    // The last invocation is the add: it runs in the worktree with a 120-second limit and, unlike
    // the push's remote commands, sets no GIT_ASKPASS.
    const auto invocation = fixture.runner->invocations().back();
    EXPECT_EQ(invocation.currentDirectory, fixture.worktree);
    EXPECT_EQ(invocation.timeout, 120s);
    EXPECT_FALSE(invocation.environment.contains("GIT_ASKPASS"));
}

TEST_F(CleanupGitStepsTest, StagingThatGitRefusesFailsWithoutStagingAnythingUnreviewed)
{
    // An ignore rule for secret.env, so adding it by name meets git's ignored-path refusal.
    fixture.write(".gitignore", "secret.env\n");
    fixture.write("secret.env", "KEY=1\n");
    fixture.write("new.txt", "new\n");
    // The reported command: the paths are read NUL-separated from standard input instead of the
    // argument list, so tabs, leading dashes and magic prefixes reach git unchanged.
    const QString command = "git --literal-pathspecs add --pathspec-from-file=- --pathspec-file-nul";

    struct Case {
        QStringList paths;
        int exitCode;
        QString messageStart;
        QStringList staged;
    };
    // A path that matches nothing makes git exit 128 and stage nothing, not even new.txt; an
    // ignored path makes git exit 1 after staging the other paths.
    const QList<Case> cases{
        {{"new.txt", "nope.txt"}, 128, "fatal: pathspec 'nope.txt' did not match any files", {}},
        // An ignored file is never forced in; git stages the rest and still fails.
        {{"new.txt", "secret.env"}, 1, "The following paths are ignored by one of your .gitignore files:", {"new.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.join(' ').toStdString());
        // Each case stages from an empty index, thanks to the reset at the end of the previous
        // pass.
        const auto staged = steps.stage(c.paths, fixture.worktree);
        ASSERT_FALSE(staged.has_value());
        const auto* failed = staged.error().as<TallowmereError::CommandFailed>();
        ASSERT_NE(failed, nullptr) << staged.error().description().toStdString();
        EXPECT_EQ(failed->command, command);
        EXPECT_EQ(failed->exitCode, c.exitCode);
        EXPECT_TRUE(failed->message.startsWith(c.messageStart)) << failed->message.toStdString();
        EXPECT_EQ(fixture.stagedPaths(), c.staged);
        // Unstages everything so the next case's staged list starts empty.
        fixture.git({"reset", "--quiet"});
    }
}

TEST_F(CleanupGitStepsTest, EmptyPathListStagesNothing)
{
    fixture.write("new.txt", "new\n");
    // An empty list is a success, and the index stays empty.
    EXPECT_TRUE(steps.stage({}, fixture.worktree).has_value());
    EXPECT_EQ(fixture.stagedPaths(), QStringList{});
}

// ---- Commit ----

TEST_F(CleanupGitStepsTest, CommitRecordsTheStagedFilesWithThePlansMessage)
{
    fixture.write("new.txt", "new\n");
    ASSERT_TRUE(steps.stage({"new.txt"}, fixture.worktree).has_value());
    // The commit uses the plan's message, whose subject line is checked through `log -1
    // --format=%s`.
    const auto committed = steps.commit(plan);
    ASSERT_TRUE(committed.has_value()) << committed.error().description().toStdString();
    EXPECT_EQ(fixture.git({"log", "-1", "--format=%s"}), "chore(tallowmere): preserve worktree before cleanup\n");
    // Only the staged file is in the commit; the other files of the worktree are not swept in.
    EXPECT_EQ(fixture.git({"show", "--name-only", "--format=", "HEAD"}), "new.txt\n");
    // The commit runs with a 180-second limit, longer than staging's 120.
    EXPECT_EQ(fixture.runner->invocations().back().timeout, 180s);
}

TEST_F(CleanupGitStepsTest, FailedCommitsMapByTheirErrorOutputAndCommitNothing)
{
    fixture.write("new.txt", "new\n");
    ASSERT_TRUE(steps.stage({"new.txt"}, fixture.worktree).has_value());
    const QString head = fixture.head(fixture.worktree);
    // The main repository's .git folder, where the pre-commit hook for the worktree's commits is
    // installed.
    const QString hooks = QDir(fixture.repository).filePath(".git");

    // hookError is what the failing hook writes to standard error; expected is the Failure the
    // commit step must map that text to.
    struct Case {
        const char* hookError;
        Failure expected;
    };
    // The words decide the kind: gpg or signing in any case gives a signing failure, "nothing to
    // commit" gives nothingToCommit, and other hook text, full-disk or permission wording
    // included, stays a hook failure with the hook's words as its message.
    const QList<Case> cases{
        {"lint failed: trailing whitespace", TallowmereError::commitHookFailed("lint failed: trailing whitespace")},
        // The test ignores case; the message keeps it.
        {"GPG agent is not running", TallowmereError::commitSigningFailed("GPG agent is not running")},
        {"refused by the Signing policy", TallowmereError::commitSigningFailed("refused by the Signing policy")},
        {"Nothing To Commit, says the hook", TallowmereError::nothingToCommit()},
        // A hook's own full disk or denied permission: git wrote nothing it could not write.
        {"Error: ENOSPC: no space left on device, write", TallowmereError::commitHookFailed("Error: ENOSPC: no space left on device, write")},
        {"PermissionError: [Errno 13] Permission denied: build/objects",
         TallowmereError::commitHookFailed("PermissionError: [Errno 13] Permission denied: build/objects")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hookError);
        // Rewritten every pass, so each commit meets only this case's hook.
        fixture.installHook(hooks, "pre-commit", QByteArray("#!/bin/sh\necho '") + c.hookError + "' >&2\nexit 1\n");
        const auto committed = steps.commit(plan);
        ASSERT_FALSE(committed.has_value());
        EXPECT_EQ(committed.error(), c.expected);
        // A failed commit moves no HEAD and keeps new.txt staged, ready for another attempt.
        EXPECT_EQ(fixture.head(fixture.worktree), head);
        EXPECT_EQ(fixture.stagedPaths(), QStringList{"new.txt"});
    }
}

TEST_F(CleanupGitStepsTest, CommitSigningWithAMissingKeyFails)
{
    // Signing is switched on with a key id that gpg cannot sign with, so the commit fails in gpg.
    fixture.sandbox.git(fixture.repository, {"config", "commit.gpgsign", "true"});
    fixture.sandbox.git(fixture.repository, {"config", "user.signingkey", "0xDEADBEEFBADC0FFEE0000000000000000000000"});
    fixture.write("new.txt", "new\n");
    ASSERT_TRUE(steps.stage({"new.txt"}, fixture.worktree).has_value());
    const QString head = fixture.head(fixture.worktree);

    const auto committed = steps.commit(plan);
    ASSERT_FALSE(committed.has_value());
    // Git's gpg error must become CommitSigningFailed, not a generic command failure.
    const auto* failed = committed.error().as<TallowmereError::CommitSigningFailed>();
    ASSERT_NE(failed, nullptr) << committed.error().description().toStdString();
    // The message keeps git's own line about the failed signature.
    EXPECT_TRUE(failed->message.contains("gpg failed to sign the data")) << failed->message.toStdString();
    EXPECT_EQ(fixture.head(fixture.worktree), head);
}

// Each way of signing that fails: git's words (ssh-keygen's name neither gpg nor signing), the
// setting that asks for signing and what the key is.
TEST_F(CleanupGitStepsTest, ACommitGitCannotSignIsNamedAsSigningWithTheSettingAndTheKey)
{
    // No agent socket for this test, so nothing can supply an SSH private key the cases have
    // removed.
    ScopedEnvironmentVariable noAgent("SSH_AUTH_SOCK", std::nullopt);
    fixture.sandbox.git(fixture.repository, {"config", "commit.gpgsign", "true"});
    fixture.write("new.txt", "new\n");
    ASSERT_TRUE(steps.stage({"new.txt"}, fixture.worktree).has_value());
    const QString head = fixture.head(fixture.worktree);

    // none leaves user.signingkey unset; fileMoved names a private key file whose folder is then
    // renamed; publicKeyFileAlone names the .pub file after the private key is deleted;
    // publicKeyGiven puts "key::" and the public key text in the setting after the private key is
    // deleted; gnuPGKey names a key id.
    enum class Key { none, fileMoved, publicKeyFileAlone, publicKeyGiven, gnuPGKey };
    struct Case {
        const char* name;
        const char* format;
        Key key;
        // Text that git or ssh-keygen writes for this case and that the failure's message must
        // contain.
        QString gitSays;
        // What signs, with "<key>" for the value of user.signingkey, and what to check.
        QString advice;
        // The sentence the failure's message must end with.
        QString check;
    };
    // Shared by the two cases that name a key file, whose fix is the same.
    const QString keyFileCheck = "Check that this key file is there and readable (for a public key, that ssh-agent "
                                 "holds its private key), then clean again.";
    // The keys ssh-keygen makes come last: a machine without it checks the others.
    const QList<Case> cases{
        {"SSH without a key", "ssh", Key::none, "user.signingkey",
         "with an SSH key (gpg.format is ssh), and user.signingkey names none. ",
         "Set user.signingkey to your SSH key, then clean again."},
        {"a GnuPG key gpg does not have", "openpgp", Key::gnuPGKey, "gpg failed to sign the data",
         "with the GnuPG key that user.signingkey names: <key>. ",
         "Check that this key is in your keyring and that gpg can sign with it now, then clean again."},
        {"the default GnuPG key, and none in the keyring", "openpgp", Key::none, "gpg failed to sign the data",
         "with your default GnuPG key (user.signingkey is not set). ",
         "Check that gpg can sign with that key now, then clean again."},
        {"the default X.509 key", "x509", Key::none, "gpg failed to sign the data",
         "with your default X.509 key (user.signingkey is not set). ",
         "Check that gpgsm can sign with that key now, then clean again."},
        {"an SSH key file that moved", "ssh", Key::fileMoved, "Couldn't load public key",
         "with the SSH key that user.signingkey names: <key>. ", keyFileCheck},
        {"an SSH public key file whose private key no agent holds", "ssh", Key::publicKeyFileAlone, "No private key found",
         "with the SSH key that user.signingkey names: <key>. ", keyFileCheck},
        {"an SSH public key given in the setting, and no agent", "ssh", Key::publicKeyGiven, "No private key found",
         "with the SSH key that user.signingkey gives, through ssh-agent. ",
         "Check that ssh-agent runs in your session and holds that key, then clean again."},
    };
    // Whether the previous case left user.signingkey set, so a later case without a key unsets it
    // only when there is something to unset.
    bool keySet = false;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        fixture.sandbox.git(fixture.repository, {"config", "gpg.format", c.format});
        QString signingKey;
        if (c.key == Key::gnuPGKey) {
            signingKey = "0xDEADBEEFBADC0FFEE0000000000000000000000";
        } else if (c.key != Key::none) {
            // GTEST_SKIP leaves the test body, so every remaining case, each an ssh-keygen one, is
            // skipped along with this one.
            if (!SshSigningKey::available())
                GTEST_SKIP() << "the machine has no ssh-keygen";
            // A fresh folder per case index keeps one case's keys from being reused or clashing
            // with another's.
            const QString keys = fixture.sandbox.folder().makeFolder("keys-" + QString::number(i));
            const QString key = keys + "/id_ed25519";
            ASSERT_TRUE(SshSigningKey::make(key));
            // Setting value per kind: for fileMoved the private key's path, for publicKeyFileAlone
            // that path plus ".pub", for publicKeyGiven "key::" followed by the trimmed public key
            // line.
            signingKey = c.key == Key::fileMoved           ? key
                         : c.key == Key::publicKeyFileAlone ? key + ".pub"
                                                            : "key::" + QString::fromUtf8(contents(key + ".pub")).trimmed();
            // Renaming the folder makes the named file vanish; the other kinds delete only the
            // private key, so the public key stays readable while no private key exists.
            if (c.key == Key::fileMoved)
                ASSERT_TRUE(QDir().rename(keys, keys + "-moved"));
            else
                ASSERT_TRUE(QFile::remove(key));
        }
        // Sets the key for this case, or unsets one left by the previous case, so gpg.format and
        // user.signingkey match the case exactly.
        if (c.key != Key::none)
            fixture.sandbox.git(fixture.repository, {"config", "user.signingkey", signingKey});
        else if (keySet)
            fixture.sandbox.git(fixture.repository, {"config", "--unset-all", "user.signingkey"});
        keySet = c.key != Key::none;

        const auto committed = steps.commit(plan);
        ASSERT_FALSE(committed.has_value());
        const auto* failed = committed.error().as<TallowmereError::CommitSigningFailed>();
        ASSERT_NE(failed, nullptr) << committed.error().description().toStdString();
        // The expected advice: a fixed opening naming commit.gpgsign, then the case's text with
        // "<key>" replaced by the setting's value; texts without the placeholder stay as they are.
        const QString advice = "Git's settings here sign every commit (commit.gpgsign is true) "
                               + QString(c.advice).replace("<key>", signingKey);
        // The message must hold git's words, the advice and the "Git said: " label that precedes
        // git's output.
        for (const QString& part : {c.gitSays, advice, QString("Git said: ")})
            EXPECT_TRUE(failed->message.contains(part)) << failed->message.toStdString();
        EXPECT_TRUE(failed->message.endsWith(c.check)) << failed->message.toStdString();
        // As with other commit failures, HEAD stays put and new.txt stays staged.
        EXPECT_EQ(fixture.head(fixture.worktree), head);
        EXPECT_EQ(fixture.stagedPaths(), QStringList{"new.txt"});
    }
}

// With signing on, git ends a commit it could not write with "failed to write commit object" too:
// only git's words that point to signing name it.
TEST_F(CleanupGitStepsTest, ACommitGitCouldNotWriteIsNamedForWhatStoppedItNotForSigning)
{
    // With signing on, git's commit failures read like signing ones, which is what the cases must
    // tell apart.
    fixture.sandbox.git(fixture.repository, {"config", "commit.gpgsign", "true"});
    struct Case {
        const char* name;
        QString gitSays;
        // The start of the failure's text; empty: a signing failure, or with `hook` a hook's.
        QString named;
        bool hook = false;
    };
    // The text every disk-full or quota case must start with.
    const QString diskFull = "The disk that holds the repository is full (or this user's quota on it is used up), so git "
                             "could not write the preservation commit.";
    // "No space left on device", "Out of diskspace" and "Disk quota exceeded" give the disk-full
    // text; "insufficient permission" gives the object-folder text; "Unable to create … File
    // exists" gives the create-file text; gpg's line gives a signing failure; text with none of
    // git's known phrases gives a hook failure.
    const QList<Case> cases{
        {"no room for the object file", "error: unable to create temporary file: No space left on device\nfatal: failed to "
                                        "write commit object", diskFull},
        {"no room for its bytes", "error: file write error: No space left on device\nfatal: unable to write loose object file",
         diskFull},
        {"no room for the index", "fatal: sha1 file '/r/.git/worktrees/w/index.lock' write error. Out of diskspace", diskFull},
        {"the quota used up", "error: unable to create temporary file: Disk quota exceeded\nfatal: failed to write commit object",
         diskFull},
        {"an object folder owned by root",
         "error: insufficient permission for adding an object to repository database .git/objects\nfatal: failed to write "
         "commit object",
         "Git could not write to the repository's object folder: this user lacks write permission on it or on a folder in "
         "it"},
        {"a file git could not create", "fatal: Unable to create '/r/.git/index.lock': File exists.",
         "Git could not create a file it needs in the repository, so the preservation commit was not made."},
        {"gpg that could not sign", "error: gpg failed to sign the data\nfatal: failed to write commit object", ""},
        {"a hook's own words", "lint: unable to create its cache", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.runner->setInterceptor([&c](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
            if (invocation.arguments.value(0) != "commit")
                return std::nullopt;
            return CommandResult{.exitCode = 128, .standardOutput = {}, .standardError = c.gitSays};
        });
        const auto committed = steps.commit(plan);
        // Removed straight after the step, before any assertion can end the pass early, so later
        // commands reach git itself.
        fixture.runner->setInterceptor({});
        ASSERT_FALSE(committed.has_value());
        if (c.hook) {
            EXPECT_NE(committed.error().as<TallowmereError::CommitHookFailed>(), nullptr)
                << committed.error().description().toStdString();
            continue;
        }
        if (c.named.isEmpty()) {
            EXPECT_NE(committed.error().as<TallowmereError::CommitSigningFailed>(), nullptr)
                << committed.error().description().toStdString();
            continue;
        }
        const auto* failed = committed.error().as<TallowmereError::CommandFailed>();
        ASSERT_NE(failed, nullptr) << committed.error().description().toStdString();
        EXPECT_EQ(failed->command, "git commit");
        EXPECT_EQ(failed->exitCode, 128);
        EXPECT_TRUE(failed->message.startsWith(c.named)) << failed->message.toStdString();
        // Git's text follows "Git said: " with its newlines turned into spaces, and no part of the
        // message says "sign", though every one of these runs had signing on.
        EXPECT_TRUE(failed->message.contains("Git said: " + QString(c.gitSays).replace('\n', ' '))) << failed->message.toStdString();
        EXPECT_FALSE(failed->message.contains("sign", Qt::CaseInsensitive)) << failed->message.toStdString();
    }
}

// A commit that hangs (a passphrase prompt nobody answers) or cannot start is named as the step, not
// by the message it was given.
TEST_F(CleanupGitStepsTest, ACommitThatTimesOutOrCannotStartIsNamedWithoutItsMessage)
{
    // failure builds the runner's own error from the invocation, as the runner would on a timeout
    // or a process that cannot start.
    struct Case {
        const char* name;
        std::function<Failure(const CommandInvocation&)> failure;
        Failure expected;
    };
    const QList<Case> cases{
        {"timed out",
         [](const CommandInvocation& invocation) {
             // A 180-second timeout, matching the commit's limit, named by the invocation's
             // display name.
             return Failure(TallowmereError::commandTimedOut(invocation.displayName(), 180));
         },
         Failure(TallowmereError::commandTimedOut("git commit", 180))},
        {"cannot start",
         [](const CommandInvocation& invocation) {
             return Failure(TallowmereError::commandFailed(invocation.displayName(), -1, "Permission denied"));
         },
         Failure(TallowmereError::commandFailed("git commit", -1, "Permission denied"))},
    };
    // A message with a body, passed explicitly; the expected failures name only "git commit", so
    // none of this text may appear in them.
    const QString message = "chore(tallowmere): preserve worktree before cleanup\n\nThe staged versions, as staged.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.runner->setInterceptor([&c](const CommandInvocation& invocation) -> std::optional<Result<CommandResult>> {
            if (invocation.arguments.value(0) != "commit")
                return std::nullopt;
            // std::unexpected makes the run itself fail instead of returning an exit code, so the
            // step must pass the runner's failure on as it is.
            return std::unexpected(c.failure(invocation));
        });
        const auto committed = steps.commit(plan, message);
        ASSERT_FALSE(committed.has_value());
        EXPECT_EQ(committed.error(), c.expected) << committed.error().description().toStdString();
    }
}

// git explains on its standard output why there is nothing to commit; with an empty error output
// that text is the failure's detail.
TEST_F(CleanupGitStepsTest, ACommitWithNothingToCommitSaysWhyFromGitsStandardOutput)
{
    // A fresh fixture has nothing staged, so git refuses the commit and explains on standard
    // output; the step reports it as CommitHookFailed holding that explanation.
    const auto committed = steps.commit(plan);
    ASSERT_FALSE(committed.has_value());
    const auto* failed = committed.error().as<TallowmereError::CommitHookFailed>();
    ASSERT_NE(failed, nullptr) << committed.error().description().toStdString();
    EXPECT_TRUE(failed->message.contains("nothing to commit")) << failed->message.toStdString();

    // A submodule whose only change is untracked content: git has nothing to commit either.
    const QString library = fixture.sandbox.makeRepository("library");
    // A submodule is added and committed, then given an untracked file: git reports "untracked
    // content" but still has nothing to commit.
    fixture.git({"-c", "protocol.file.allow=always", "submodule", "add", "--quiet", library, "lib"});
    fixture.git({"commit", "--quiet", "-m", "library"});
    fixture.write("lib/untracked.txt", "new\n");
    const QString head = fixture.head(fixture.worktree);
    const auto again = steps.commit(plan);
    ASSERT_FALSE(again.has_value());
    const auto* hook = again.error().as<TallowmereError::CommitHookFailed>();
    ASSERT_NE(hook, nullptr) << again.error().description().toStdString();
    EXPECT_TRUE(hook->message.contains("untracked content")) << hook->message.toStdString();
    // Git's explanation begins after leading blank output, which must not be kept at the start of
    // the message.
    EXPECT_FALSE(hook->message.startsWith("\n"));
    // The refused commit leaves HEAD where it was.
    EXPECT_EQ(fixture.head(fixture.worktree), head);
}

// ---- Push ----

TEST_F(CleanupGitStepsTest, PushPublishesTheBranchWithTrackingOverTheNetworkEnvironment)
{
    // The user's ssh variables are cleared, so the GIT_SSH_COMMAND expected below comes from the
    // default ssh plus the connection limit.
    const ScopedEnvironmentVariable usersSshCommand("GIT_SSH_COMMAND", std::nullopt);
    const ScopedEnvironmentVariable usersSsh("GIT_SSH", std::nullopt);
    // The push needs the recovery branch to exist locally first.
    ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
    fixture.commitInWorktree("work.txt", "work\n");
    const QString head = fixture.head(fixture.worktree);
    // Cleared so the invocations below are the push's alone.
    fixture.runner->clear();

    const auto pushed = steps.push(plan, branch);
    ASSERT_TRUE(pushed.has_value()) << pushed.error().description().toStdString();
    EXPECT_EQ(fixture.remoteBranch(branch), head);
    EXPECT_EQ(fixture.git({"config", "branch." + branch + ".remote"}), "origin\n");

    // Where the push goes is asked first: a remote pushed to where it is fetched from is asked by name.
    // Before each command that reaches the remote, the ssh command the settings name is read,
    // to add the connection limit to it.
    QList<CommandInvocation> invocations;
    // Drops the `config --get core.sshCommand` reads, leaving the five commands the push runs in
    // order.
    for (const CommandInvocation& invocation : fixture.runner->invocations()) {
        if (invocation.arguments != args({"config", "--get", "core.sshCommand"}))
            invocations.append(invocation);
    }
    // Seven in all, five without the reads: one read precedes each of the two commands that reach
    // the remote.
    ASSERT_EQ(fixture.runner->invocations().size(), 7u);
    ASSERT_EQ(invocations.size(), 5u);
    // HEAD is read first, then the remote's fetch and push addresses, then `ls-remote` checks the
    // branch on the remote, then the push sends one full refspec from the local branch to the same
    // name.
    EXPECT_EQ(invocations[0].arguments, args({"rev-parse", "HEAD"}));
    EXPECT_EQ(invocations[1].arguments, args({"remote", "get-url", "--all", "--", "origin"}));
    EXPECT_EQ(invocations[2].arguments, args({"remote", "get-url", "--push", "--all", "--", "origin"}));
    EXPECT_EQ(invocations[3].arguments, args({"ls-remote", "--heads", "--", "origin"}) << branch);
    EXPECT_EQ(invocations[4].arguments,
              args({"push", "--progress", "--no-follow-tags", "--recurse-submodules=no", "--set-upstream", "--", "origin"})
                  << "refs/heads/" + branch + ":refs/heads/" + branch);
    // Sixty seconds to ask the remote, 180 to push.
    EXPECT_EQ(invocations[3].timeout, 60s);
    EXPECT_EQ(invocations[4].timeout, 180s);
    // Both reach the remote: no prompt, and a password dialog never appears.
    for (const CommandInvocation& invocation : {invocations[3], invocations[4]}) {
        // Both remote commands point the askpass programs at /usr/bin/false and turn terminal
        // prompting off, so no credential is ever asked for.
        EXPECT_EQ(invocation.environment.value("GIT_ASKPASS"), "/usr/bin/false");
        EXPECT_EQ(invocation.environment.value("SSH_ASKPASS"), "/usr/bin/false");
        EXPECT_EQ(invocation.environment.value("GIT_TERMINAL_PROMPT"), "0");
        EXPECT_EQ(invocation.environment.value("GIT_SSH_COMMAND"), "ssh -o ConnectTimeout=15");
    }
}

// Every ref of the bare repository `gitFolder`, one "<name> <commit>" line each, sorted.
std::string refsOfBareRepository(const PreservationFixture& f, const QString& gitFolder)
{
    // One "refname objectname" line per ref, sorted so comparisons ignore the order git lists them
    // in.
    QStringList refs = QString::fromUtf8(f.sandbox.git(gitFolder, {"for-each-ref", "--format=%(refname) %(objectname)"}))
                           .split('\n', Qt::SkipEmptyParts);
    refs.sort();
    // Joined into a std::string so gtest prints the whole list when two differ.
    return refs.join('\n').toStdString();
}

// Each case: settings of the user's that would send more than the recovery branch, each with
// what they would send: an annotated tag on the pushed commit, a local branch, a submodule's commit.
TEST(CleanupGitStepsPush, SendsTheRecoveryBranchAloneWhateverTheUsersPushSettings)
{
    // name labels the case; setUp applies the user's settings and returns other bare repositories
    // that must stay as they were.
    struct Case {
        const char* name;
        // Sets the worktree up; returns other bare repositories that must not change.
        std::function<QStringList(const PreservationFixture&)> setUp;
    };
    // Each case is a user setting that a plain push would follow.
    const QList<Case> cases{
        {"push.followTags",
         [](const PreservationFixture& f) {
             // followTags would also send the annotated tag on the pushed commit.
             f.git({"config", "push.followTags", "true"});
             return QStringList{};
         }},
        {"the remote's own push refspecs and push.default matching",
         [](const PreservationFixture& f) {
             f.git({"config", "remote.origin.push", "+refs/heads/*:refs/heads/*"});
             f.git({"config", "--add", "remote.origin.push", "refs/tags/*:refs/tags/*"});
             // Push refspecs for every branch and tag, plus matching, would send "experiment" and
             // the tag.
             f.git({"config", "push.default", "matching"});
             return QStringList{};
         }},
        {"a tag named as the recovery branch",
         [](const PreservationFixture& f) {
             // A tag of the same name as the recovery branch; only the full refs/heads refspec
             // keeps the push from sending or mixing up the tag.
             f.git({"tag", branch});
             return QStringList{};
         }},
        {"push.recurseSubmodules with a submodule commit no remote has",
         [](const PreservationFixture& f) {
             const QString library = f.sandbox.makeRepository("library");
             const QString libraryRemote = f.sandbox.makeBareRepository("library.git");
             f.sandbox.git(library, {"push", "--quiet", libraryRemote, "main"});
             f.git({"-c", "protocol.file.allow=always", "submodule", "add", "--quiet", libraryRemote, "lib"});
             f.git({"commit", "--quiet", "-m", "library"});
             f.sandbox.commitFile(f.worktree + "/lib", "own.txt", "the submodule's own work\n");
             f.git({"add", "lib"});
             f.git({"commit", "--quiet", "-m", "newer library"});
             // on-demand would push the submodule's new commit to libraryRemote; the remote is
             // returned so the test can check it unchanged.
             f.git({"config", "push.recurseSubmodules", "on-demand"});
             return QStringList{libraryRemote};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreservationFixture f;
        f.commitInWorktree("work.txt", "work\n");
        // An annotated tag and an extra branch exist locally, ready to be sent by any of the
        // settings.
        f.git({"tag", "--annotate", "--message", "release candidate", "v2.0.0-rc1"});
        f.git({"branch", "experiment"});
        const QStringList others = c.setUp(f);
        // Refs of the other repositories before the push, compared after it.
        std::vector<std::string> othersBefore;
        for (const QString& other : others)
            othersBefore.push_back(refsOfBareRepository(f, other));
        // The recovery branch sorts after "main", the remote's only branch.
        const std::string expected =
            refsOfBareRepository(f, f.remote) + "\nrefs/heads/" + branch.toStdString() + " " + f.head(f.worktree).toStdString();
        // A fresh fixture per case, so one case's settings never reach another.
        const CleanupGitSteps steps = f.steps();
        const CleanupPlan plan = f.plan();

        ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
        const auto pushed = steps.push(plan, branch);
        ASSERT_TRUE(pushed.has_value()) << pushed.error().description().toStdString();

        // After the push the remote holds what it had plus the recovery branch at HEAD, and
        // nothing else.
        EXPECT_EQ(refsOfBareRepository(f, f.remote), expected);
        for (qsizetype i = 0; i < others.size(); ++i)
            EXPECT_EQ(refsOfBareRepository(f, others[i]), othersBefore[size_t(i)]);
    }
}

TEST_F(CleanupGitStepsTest, PushWithoutARemoteRunsNothing)
{
    // A plan without a remote name: the push reports unsupportedRemote with "none" and runs no git
    // command.
    plan.remoteName.reset();
    const auto pushed = steps.push(plan, branch);
    ASSERT_FALSE(pushed.has_value());
    EXPECT_EQ(pushed.error(), Failure(TallowmereError::unsupportedRemote("none")));
    EXPECT_EQ(pushed.error().description(),
              "This repository uses a remote Tallowmere cannot work with: none");
    EXPECT_TRUE(fixture.runner->invocations().empty());
}

TEST_F(CleanupGitStepsTest, BranchAlreadyOnTheRemoteAtHeadIsNotPushedAgain)
{
    ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
    // The branch is pushed by hand at HEAD's commit, so the check finds it already there.
    fixture.git({"push", "--quiet", "origin", branch});
    fixture.runner->clear();

    // Success without a second push: finding the branch at the same commit is enough.
    EXPECT_TRUE(steps.push(plan, branch).has_value());
    for (const QStringList& arguments : fixture.runner->argumentLists())
        EXPECT_NE(arguments.value(0), "push");
}

TEST_F(CleanupGitStepsTest, RemoteBranchAtAnotherCommitIsACollisionAndStaysUntouched)
{
    // The remote branch is made at main's commit before the worktree commits, so it differs from
    // the local HEAD.
    fixture.sandbox.git(fixture.repository, {"push", "--quiet", "origin", "main:refs/heads/" + branch});
    ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
    fixture.commitInWorktree("work.txt", "work\n");
    const QString head = fixture.head(fixture.worktree);

    const auto pushed = steps.push(plan, branch);
    ASSERT_FALSE(pushed.has_value());
    EXPECT_EQ(pushed.error(), Failure(TallowmereError::remoteBranchCollision(branch, mainHead, head)));
    // The collision names the remote commit, then the local one, each cut to seven characters.
    EXPECT_EQ(pushed.error().description(), "The remote branch " + branch + " points at " + mainHead.left(7)
                                                + " but the local commit is " + head.left(7) + ".");
    // The remote branch is not overwritten, and the worktree keeps its branch and HEAD.
    EXPECT_EQ(fixture.remoteBranch(branch), mainHead);
    EXPECT_EQ(fixture.currentBranch(), branch);
    EXPECT_EQ(fixture.head(fixture.worktree), head);
}

TEST_F(CleanupGitStepsTest, UnreadableLocalHeadIsAnUnknownCommitInTheCollision)
{
    fixture.sandbox.git(fixture.repository, {"push", "--quiet", "origin", "main:refs/heads/" + branch});
    // A repository with no commit yet: HEAD cannot be read, its remote can.
    plan.worktree.path = fixture.sandbox.folder().makeFolder("unborn");
    // An unborn repository: `rev-parse HEAD` fails while the remote's branch can still be read.
    fixture.sandbox.git(plan.worktree.path, {"init", "--quiet"});
    fixture.sandbox.git(plan.worktree.path, {"remote", "add", "origin", fixture.remote});
    plan.remoteName = QString("origin");

    const auto pushed = steps.push(plan, branch);
    ASSERT_FALSE(pushed.has_value());
    // The unreadable local commit appears as "unknown" in the collision.
    EXPECT_EQ(pushed.error(), Failure(TallowmereError::remoteBranchCollision(branch, mainHead, "unknown")));
}

TEST_F(CleanupGitStepsTest, BranchEndingInTheSameNameIsNoCollision)
{
    // git lists "elsewhere/<branch>" for the name as well; it is another branch.
    fixture.sandbox.git(fixture.repository, {"push", "--quiet", "origin", "main:refs/heads/elsewhere/" + branch});
    // ls-remote given a name also lists refs ending in it, such as "elsewhere/<branch>"; only the
    // exact full ref counts as the branch.
    ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
    fixture.commitInWorktree("work.txt", "work\n");

    const auto pushed = steps.push(plan, branch);
    ASSERT_TRUE(pushed.has_value()) << pushed.error().description().toStdString();
    EXPECT_EQ(fixture.remoteBranch(branch), fixture.head(fixture.worktree));
    // The push creates the exact branch and leaves the longer-named one at main's commit.
    EXPECT_EQ(fixture.remoteBranch("elsewhere/" + branch), mainHead);
}

TEST_F(CleanupGitStepsTest, PushRejectedByTheRemoteIsPushRejected)
{
    // A pre-receive hook on the bare remote refuses every push with its own message.
    fixture.installHook(fixture.remote, "pre-receive", "#!/bin/sh\necho 'recovery branches are not welcome here' >&2\nexit 1\n");
    ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
    fixture.commitInWorktree("work.txt", "work\n");
    const QString head = fixture.head(fixture.worktree);

    const auto pushed = steps.push(plan, branch);
    ASSERT_FALSE(pushed.has_value());
    const auto* rejected = pushed.error().as<TallowmereError::PushRejected>();
    ASSERT_NE(rejected, nullptr) << pushed.error().description().toStdString();
    EXPECT_TRUE(rejected->message.contains("remote: recovery branches are not welcome here"))
        << rejected->message.toStdString();
    // The rejection keeps the remote's lines and git's decline line.
    EXPECT_TRUE(rejected->message.contains("pre-receive hook declined")) << rejected->message.toStdString();
    // Git's progress, which the push asks for, is no part of what git said.
    EXPECT_FALSE(rejected->message.contains("objects")) << rejected->message.toStdString();
    // The description opens with the rejection sentence before git's text.
    EXPECT_TRUE(pushed.error().description().startsWith("The push was rejected. "));
    // The rejected push leaves no branch on the remote and the local HEAD where it was.
    EXPECT_EQ(fixture.remoteBranch(branch), std::nullopt);
    EXPECT_EQ(fixture.head(fixture.worktree), head);
}

// The push is tried all the same, and what it met is said: no repository there, not a rejection.
TEST_F(CleanupGitStepsTest, UnreachableRemoteIsStillPushedToAndItsFailureIsWhatGitMet)
{
    // A path with no repository, added as a second remote and chosen for the plan.
    const QString missing = fixture.sandbox.filePath("missing.git");
    fixture.git({"remote", "add", "nowhere", missing});
    plan.remoteName = QString("nowhere");
    ASSERT_TRUE(steps.createRecoveryBranch(plan).has_value());
    fixture.runner->clear();

    const auto pushed = steps.push(plan, branch);
    ASSERT_FALSE(pushed.has_value());
    // An address without a repository is no rejection: the description names the unreadable
    // repository and quotes git's fatal line.
    EXPECT_FALSE(pushed.error().is<TallowmereError::PushRejected>());
    EXPECT_EQ(pushed.error().description(),
              "The push failed: the remote nowhere has no repository at its address that can be read. Check the "
              "remote's address and that you may read the repository there, then try again. Git said: fatal: '"
                  + missing + "' does not appear to be a git repository.");
    QStringList commands;
    for (const QStringList& arguments : fixture.runner->argumentLists())
        commands.append(arguments.value(0));
    // The push was still attempted, even though the remote could not be read.
    EXPECT_TRUE(commands.contains("push"));
}

// ---- Remote verification ----

TEST_F(CleanupGitStepsTest, VerifyRemoteComparesTheRemoteBranchWithTheExpectedCommit)
{
    fixture.sandbox.git(fixture.repository, {"push", "--quiet", "origin", "main:refs/heads/" + branch});
    fixture.sandbox.git(fixture.repository, {"push", "--quiet", "origin", "main:refs/heads/elsewhere/only-here"});
    // Forty 'a' characters, a commit no branch points at; its first seven show up in the collision
    // text.
    const QString other = QString(40, QChar('a'));

    struct Case {
        const char* name;
        QString branch;
        std::optional<QString> expected;
        QString outcome;
    };
    // An expected commit of nullopt accepts any commit as long as the branch exists; a missing
    // branch, or a name found only as the end of a longer ref, cannot be confirmed.
    const QList<Case> cases{
        {"at the expected commit", branch, mainHead, "success"},
        {"no expected commit", branch, std::nullopt, "success"},
        {"at another commit", branch, other,
         "The remote branch " + branch + " points at " + mainHead.left(7) + " but the local commit is aaaaaaa."},
        {"missing", "tallowmere/recovery/repo/none", mainHead,
         "Tallowmere could not confirm that tallowmere/recovery/repo/none exists on the remote."},
        {"only a longer name ends with it", "only-here", std::nullopt,
         "Tallowmere could not confirm that only-here exists on the remote."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(steps.verifyRemote(plan, c.branch, c.expected)), c.outcome);
    }
    // A mismatch is a collision naming the remote's commit and the expected one.
    EXPECT_EQ(steps.verifyRemote(plan, branch, other).error(),
              Failure(TallowmereError::remoteBranchCollision(branch, mainHead, other)));
}

TEST_F(CleanupGitStepsTest, VerifyRemoteWithoutARemoteRunsNothingAndASilentRemoteFails)
{
    CleanupPlan withoutRemote = plan;
    withoutRemote.remoteName.reset();
    // Without a remote name there is nothing to verify: success, and no git command runs.
    EXPECT_TRUE(steps.verifyRemote(withoutRemote, branch, mainHead).has_value());
    EXPECT_TRUE(fixture.runner->invocations().empty());

    fixture.git({"remote", "add", "nowhere", fixture.sandbox.filePath("missing.git")});
    CleanupPlan unreachable = plan;
    unreachable.remoteName = QString("nowhere");
    // A remote that cannot be read confirms nothing, so verification fails even for "main".
    EXPECT_EQ(steps.verifyRemote(unreachable, "main", std::nullopt).error(),
              Failure(TallowmereError::remoteVerificationFailed("main")));
}

// A remote with push URLs of its own is asked at each, all at once: one that does not answer
// costs no more than the limit, and says so, beside the answer of the other.
TEST_F(CleanupGitStepsTest, EveryPlaceAPushGoesIsAskedAtOnce)
{
    const StandInSsh ssh = StandInSsh::wrapper({"near.example"});
    // Every ssh connection of this repository goes through the recording wrapper.
    fixture.git({"config", "core.sshCommand", ssh.path()});
    fixture.git({"config", "--add", "remote.origin.pushurl", "ssh://far.example/repo"});
    // Two push addresses: an unreachable host first, then one that reaches the local bare remote.
    fixture.git({"config", "--add", "remote.origin.pushurl", "ssh://near.example" + fixture.remote});
    // A three-second connection limit, checked against the spacing of the two connection starts
    // below.
    constexpr Seconds limit{3};
    // Steps built with the connection limit and an empty worktree lister, with no fixture steps
    // involved.
    const CleanupGitSteps limited(GitCommandRunner(fixture.runner, GitSandbox::gitPath()).withRemoteConnectionLimit(limit), {});

    // One answer per push address, in the order of the push URLs; 60 seconds is the limit for the
    // whole query.
    const auto answers = limited.remoteBranchAnswers(plan, "origin", "main", 60s);

    ASSERT_EQ(answers.size(), 2);
    ASSERT_FALSE(answers[0].has_value());
    // The program's own limit ended git: git said nothing of why.
    EXPECT_EQ(answers[0].error().kind, RemoteFailure::Kind::unfinished);
    // The reachable address answers with main's commit, despite the other one's failure.
    ASSERT_TRUE(answers[1].has_value());
    EXPECT_EQ(*answers[1], std::optional<QString>(mainHead));
    QList<StandInSsh::Call> calls = ssh.calls();
    // ssh calls with "-G" only print configuration and open no connection, so they are dropped
    // before counting.
    calls.removeIf([](const StandInSsh::Call& call) { return call.arguments.startsWith("-G "); });
    ASSERT_EQ(calls.size(), 2);
    // The second connection started less than the limit after the first, so the two did not run
    // one after another.
    EXPECT_LT(calls[0].started.msecsTo(calls[1].started), std::chrono::duration_cast<std::chrono::milliseconds>(limit).count());
}

// ---- Removal ----

TEST_F(CleanupGitStepsTest, RemovesACleanWorktreeFromTheRepositoryRoot)
{
    // A clean worktree is removed by `git worktree remove`, run from the repository root with a
    // 180-second limit.
    const auto removed = steps.removeWorktree(plan);
    ASSERT_TRUE(removed.has_value()) << removed.error().description().toStdString();
    EXPECT_FALSE(QFileInfo::exists(fixture.worktree));
    const auto invocation = fixture.runner->invocations().back();
    EXPECT_EQ(invocation.arguments, args({"worktree", "remove"}) << fixture.worktree);
    EXPECT_EQ(invocation.currentDirectory, fixture.repository);
    EXPECT_EQ(invocation.timeout, 180s);

    // After the removal, verification finds neither the folder nor a worktree git still lists.
    EXPECT_TRUE(steps.verifyRemoval(plan).has_value());
}

TEST_F(CleanupGitStepsTest, RemovalGitRefusesLeavesTheWorktreeInPlace)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> undo;
        QString messagePart;
    };
    // Git refuses each of these: an untracked file, a modified file and a locked worktree; undo
    // clears each for the next case.
    const QList<Case> cases{
        {"an untracked file nobody reviewed", [&] { fixture.write("notes.txt", "unreviewed\n"); },
         [&] { QFile::remove(QDir(fixture.worktree).filePath("notes.txt")); }, "contains modified or untracked files"},
        {"a modified tracked file", [&] { fixture.write("README.md", "edited\n"); },
         [&] { fixture.git({"checkout", "--", "README.md"}); }, "contains modified or untracked files"},
        {"a locked worktree",
         [&] { fixture.sandbox.git(fixture.repository, {"worktree", "lock", "--reason", "in use", fixture.worktree}); },
         [&] { fixture.sandbox.git(fixture.repository, {"worktree", "unlock", fixture.worktree}); }, "locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const auto removed = steps.removeWorktree(plan);
        ASSERT_FALSE(removed.has_value());
        const auto* failed = removed.error().as<TallowmereError::WorktreeRemovalFailed>();
        ASSERT_NE(failed, nullptr) << removed.error().description().toStdString();
        EXPECT_EQ(failed->path, fixture.worktree);
        EXPECT_TRUE(failed->message.contains(c.messagePart)) << failed->message.toStdString();
        // After each refusal the worktree's files are still in place.
        EXPECT_TRUE(QFileInfo::exists(QDir(fixture.worktree).filePath("README.md")));
        c.undo();
    }

    // The main worktree's path: git refuses to remove it, and the description shows git's fatal
    // line.
    CleanupPlan mainWorktree = plan;
    mainWorktree.worktree.path = fixture.repository;
    const auto refused = steps.removeWorktree(mainWorktree);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().description().startsWith("Git refused to remove the worktree at " + fixture.repository
                                                         + ". fatal: "))
        << refused.error().description().toStdString();
    // The main repository keeps its .git.
    EXPECT_TRUE(QFileInfo::exists(QDir(fixture.repository).filePath(".git")));
}

TEST_F(CleanupGitStepsTest, VerifyRemovalFindsAFolderOrALinkLeftBehind)
{
    // The worktree was never removed, so verification finds its folder still present.
    const Failure stillPresent = TallowmereError::worktreeRemovalFailed(fixture.worktree, "The directory is still present.");
    EXPECT_EQ(steps.verifyRemoval(plan).error(), stillPresent);

    // Gone from disk, and a dangling link in its place.
    ASSERT_TRUE(QDir(fixture.worktree).removeRecursively());
    // A dangling link at the worktree's path still counts as present, though following it would
    // find nothing.
    ASSERT_TRUE(QFile::link(fixture.sandbox.filePath("nowhere"), fixture.worktree));
    EXPECT_EQ(steps.verifyRemoval(plan).error(), stillPresent);
}

TEST_F(CleanupGitStepsTest, VerifyRemovalCatchesAWorktreeGitStillListsWhateverThePathsSpelling)
{
    // The folder is gone but git was never told.
    ASSERT_TRUE(QDir(fixture.worktree).removeRecursively());

    // The same path with a trailing "/.", a trailing slash, a ".." step and doubled slashes; each
    // must match git's listing, and the failure repeats the spelling given.
    for (const QString& spelling : {fixture.worktree, fixture.worktree + "/.", fixture.worktree + "/",
                                    fixture.sandbox.filePath("worktrees/other/../feature"),
                                    fixture.sandbox.filePath("worktrees//./feature/")}) {
        SCOPED_TRACE(spelling.toStdString());
        CleanupPlan spelled = plan;
        spelled.worktree.path = spelling;
        const auto verified = steps.verifyRemoval(spelled);
        ASSERT_FALSE(verified.has_value());
        EXPECT_EQ(verified.error(), Failure(TallowmereError::worktreeRemovalFailed(spelling, "Git still lists the worktree.")));
        EXPECT_EQ(verified.error().description(),
                  "Git refused to remove the worktree at " + spelling + ". Git still lists the worktree.");
    }

    // Pruning removes git's record of the folder, after which verification succeeds.
    fixture.sandbox.git(fixture.repository, {"worktree", "prune"});
    EXPECT_TRUE(steps.verifyRemoval(plan).has_value());
}

TEST_F(CleanupGitStepsTest, VerifyRemovalCountsAFailedListingAsEmpty)
{
    ASSERT_TRUE(steps.removeWorktree(plan).has_value());
    int listings = 0;
    // A lister that always fails and counts its calls.
    const CleanupGitSteps failingListing(GitCommandRunner(fixture.runner, GitSandbox::gitPath()),
                                         [&](const QString&) -> Result<QList<GitWorktreeEntry>> {
                                             ++listings;
                                             return std::unexpected(Failure(TallowmereError::commandFailed("git worktree list", 128, "broken")));
                                         });
    // The failed listing is taken as an empty list: verification succeeds after asking once.
    EXPECT_TRUE(failingListing.verifyRemoval(plan).has_value());
    EXPECT_EQ(listings, 1);
}

// ---- Runner failures ----

TEST_F(CleanupGitStepsTest, GitThatCannotStartFailsEveryStepWithTheRunnersError)
{
    const QString missingGit = fixture.sandbox.filePath("no-git-here");
    // A git path where no program exists, so every command fails to start; the lister returns an
    // empty list.
    const CleanupGitSteps broken(GitCommandRunner(std::make_shared<SystemProcessRunner>(), missingGit),
                                 [](const QString&) { return Result<QList<GitWorktreeEntry>>(QList<GitWorktreeEntry>{}); });

    // A start failure is CommandFailed with exit code -1.
    const auto expectLaunchFailure = [](const Failure& failure) {
        const auto* failed = failure.as<TallowmereError::CommandFailed>();
        ASSERT_NE(failed, nullptr) << failure.description().toStdString();
        EXPECT_EQ(failed->exitCode, -1);
    };
    {
        SCOPED_TRACE("create");
        expectLaunchFailure(broken.createRecoveryBranch(plan).error());
    }
    {
        SCOPED_TRACE("stage");
        expectLaunchFailure(broken.stage({"README.md"}, fixture.worktree).error());
    }
    {
        SCOPED_TRACE("commit");
        expectLaunchFailure(broken.commit(plan).error());
    }
    {
        SCOPED_TRACE("push");
        expectLaunchFailure(broken.push(plan, branch).error());
    }
    {
        SCOPED_TRACE("remove");
        expectLaunchFailure(broken.removeWorktree(plan).error());
    }
    // Queries answer nothing instead.
    EXPECT_EQ(broken.remoteSHA(plan, "origin", "main"), std::nullopt);
    EXPECT_EQ(broken.verifyRemote(plan, "main", std::nullopt).error(),
              Failure(TallowmereError::remoteVerificationFailed("main")));
    // None of the failed steps touched the worktree.
    EXPECT_TRUE(QFileInfo::exists(fixture.worktree));
}

} // namespace
