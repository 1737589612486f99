/*
 * Checks the command types and the system process runner by running real commands, mostly /bin/sh
 * scripts built by `shell`. An invocation carries the executable, arguments, environment, working
 * folder, standard input, time-out and an optional watch on standard error. The runner returns a
 * result for ordinary exits, signal deaths included, and errors for launch failures, time-outs and
 * cancellation. The tests also cover the non-interactive and network environments, bytes that are
 * not UTF-8 in paths and output, the kill after an ignored stop, concurrent runs, the count of
 * started processes and the stubbing fake runner.
 */
#include "Services/Process/CommandEnvironment.h"
#include "Support/FakeProcessRunner.h"
#include "Services/Process/SystemProcessRunner.h"
#include "Shared/Foundation/PathBytes.h"
#include "Support/ByteNamedFiles.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// With sh -c, any argument appended after the script becomes $0, $1 and so on, which several tests
// use to pass a path. The default time-out is ten seconds.
CommandInvocation shell(const QString& script, Seconds timeout = 10s)
{
    CommandInvocation invocation;
    invocation.executablePath = QStringLiteral("/bin/sh");
    invocation.arguments = {QStringLiteral("-c"), script};
    invocation.environment = CommandEnvironment::noninteractive();
    invocation.timeout = timeout;
    return invocation;
}

bool processExists(qint64 pid)
{
    // Signal 0 sends nothing and only tests whether the process can be signalled, so a zero return
    // means it still exists.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

TEST(CommandInvocation, DisplayNameKeepsAtMostThreeArguments)
{
    // The display name is the executable's file name plus its first three arguments, so -z and
    // extra are dropped.
    CommandInvocation git{"/usr/bin/git", {"worktree", "list", "--porcelain", "-z", "extra"}};
    EXPECT_EQ(git.displayName(), "git worktree list --porcelain");
    CommandInvocation gh{"/usr/bin/gh", {"--version"}};
    EXPECT_EQ(gh.displayName(), "gh --version");
    EXPECT_EQ(CommandInvocation{"/usr/bin/gh"}.displayName(), "gh");
}

TEST(CommandResult, DecodesAndTrimsOutput)
{
    // outputString keeps the newlines, while trimmedOutput strips them from both ends.
    CommandResult result{0, "\n/some/path\n", {}};
    EXPECT_EQ(result.outputString(), "\n/some/path\n");
    EXPECT_EQ(result.trimmedOutput(), "/some/path");
    EXPECT_TRUE(result.succeeded());
    // The invalid byte 0xff decodes to the replacement character U+FFFD, and exit status 1 does
    // not count as success.
    CommandResult invalid{1, QByteArray("a\xff" "b"), {}};
    EXPECT_EQ(invalid.outputString(), QString::fromUtf8("a\xEF\xBF\xBD" "b"));
    EXPECT_FALSE(invalid.succeeded());
}

TEST(CommandEnvironment, NoninteractiveOverridesAndRemovesKeys)
{
    qputenv("GIT_DIR", "/elsewhere/.git");
    qputenv("GIT_PAGER", "less");
    qputenv("TALLOWMERE_PASSED_THROUGH", "yes");
    // The environment is a snapshot: a variable unset after the call is still present in it.
    const auto environment = CommandEnvironment::noninteractive();
    qunsetenv("GIT_DIR");
    qunsetenv("TALLOWMERE_PASSED_THROUGH");

    const std::vector<std::pair<QString, QString>> expected{
        {"GIT_TERMINAL_PROMPT", "0"}, {"GIT_OPTIONAL_LOCKS", "0"}, {"GIT_PAGER", "cat"}, {"PAGER", "cat"},
        {"LC_ALL", "C"}, {"CLICOLOR", "0"}, {"NO_COLOR", "1"}, {"GIT_CONFIG_COUNT", "1"},
        {"GIT_CONFIG_KEY_0", "core.fsmonitor"}, {"GIT_CONFIG_VALUE_0", "false"}, {"TALLOWMERE_PASSED_THROUGH", "yes"},
    };
    // Pagers become cat; prompts, optional locks and colour are turned off; the locale is C; and
    // fsmonitor is disabled through one git config entry. Other variables pass through.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(environment.value(key), value) << key.toStdString();
    // Variables that would point git at another repository, work tree or index are removed.
    for (const char* removed : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"})
        EXPECT_FALSE(environment.contains(removed)) << removed;

    // The network environment is the non-interactive one plus two askpass programs set to
    // /usr/bin/false. Taking those two out leaves it equal to a fresh non-interactive environment.
    auto network = CommandEnvironment::network();
    EXPECT_EQ(network.take("GIT_ASKPASS"), "/usr/bin/false");
    EXPECT_EQ(network.take("SSH_ASKPASS"), "/usr/bin/false");
    network.remove("TALLOWMERE_PASSED_THROUGH");
    auto plain = CommandEnvironment::noninteractive();
    EXPECT_EQ(network, plain);
}

TEST(CommandEnvironment, GitSettingsOfTheUserAreKeptBeforeOurs)
{
    struct Case {
        std::optional<QByteArray> inheritedCount;
        QString fsmonitorIndex;
        QString count;
    };
    // Each case gives the inherited GIT_CONFIG_COUNT, the expected index of the fsmonitor entry,
    // and the resulting count. An inherited count of 2 keeps the user's entries 0 and 1 and puts
    // ours at 2 with a count of 3. An unset, empty or zero count puts ours at 0.
    const Case cases[] = {
        {std::nullopt, "0", "1"},
        {"", "0", "1"},
        {"0", "0", "1"},
        {"2", "2", "3"},
        // Counts git refuses (it would fail every command) are replaced.
        {"two", "0", "1"},
        {"-1", "0", "1"},
        {" 2", "0", "1"},
        {"99999999999999999999", "0", "1"},
    };
    // Two inherited entries exist in every case, so only the count decides whether they are kept.
    ScopedEnvironmentVariable key0("GIT_CONFIG_KEY_0", "user.name");
    ScopedEnvironmentVariable value0("GIT_CONFIG_VALUE_0", "Inherited Name");
    ScopedEnvironmentVariable key1("GIT_CONFIG_KEY_1", "tallowmere.inherited");
    ScopedEnvironmentVariable value1("GIT_CONFIG_VALUE_1", "kept");
    for (const Case& test : cases) {
        // Scoped to one pass: an empty optional leaves the count unset, and the previous value
        // returns when the pass ends.
        ScopedEnvironmentVariable count("GIT_CONFIG_COUNT", test.inheritedCount);
        const auto environment = CommandEnvironment::noninteractive();
        const std::string label = test.inheritedCount.value_or("(unset)").toStdString();
        EXPECT_EQ(environment.value("GIT_CONFIG_COUNT"), test.count) << label;
        EXPECT_EQ(environment.value("GIT_CONFIG_KEY_" + test.fsmonitorIndex), "core.fsmonitor") << label;
        EXPECT_EQ(environment.value("GIT_CONFIG_VALUE_" + test.fsmonitorIndex), "false") << label;
    }

    // git itself sees both the user's settings and ours.
    ScopedEnvironmentVariable count("GIT_CONFIG_COUNT", "2");
    TemporaryFolder folder;
    // Run from an empty temporary folder, git lists the matching settings in index order: the two
    // inherited ones, then fsmonitor.
    CommandInvocation invocation{"/usr/bin/git", {"config", "--get-regexp", "^(user\\.name|tallowmere\\.|core\\.fsmonitor)"},
                                 folder.path(), CommandEnvironment::noninteractive()};
    const auto result = SystemProcessRunner().run(invocation);
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(result->outputString(), "user.name Inherited Name\ntallowmere.inherited kept\ncore.fsmonitor false\n")
        << result->standardError.toStdString();
}

TEST(SystemProcessRunner, NonZeroExitIsAResultWithTrimmedErrorText)
{
    SystemProcessRunner runner;
    // Standard error is trimmed at both ends while standard output is returned as written, and
    // exit status 1 is still a result.
    const auto result = runner.run(shell("printf '  failed badly \\n\\n' >&2; printf ' out \\n'; exit 1"));
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(result->exitCode, 1);
    EXPECT_EQ(result->standardError, "failed badly");
    EXPECT_EQ(result->standardOutput, " out \n");
}

// A watched command's standard error is told as it comes and once it has gone quiet, and is still
// the result's whole error output.
TEST(SystemProcessRunner, AWatchIsToldOfStandardErrorAsItComesAndWhenItGoesQuiet)
{
    QList<std::pair<QByteArray, bool>> told;
    CommandInvocation invocation = shell("printf 'counting\\n' >&2; sleep 2; printf 'done\\n' >&2; exit 3");
    // The watch is told the whole standard error so far three times. First as the first line
    // arrives, then after half a second of silence, and again when the last line arrives. The
    // process exits right after that, so no second quiet call follows. The told bytes are
    // untrimmed, while the result's error text is trimmed.
    invocation.quietWatch = QuietWatch{.after = 0.5s, .told = [&told](const QByteArray& errorSoFar, bool quiet) {
                                           told.append({errorSoFar, quiet});
                                       }};
    const auto result = SystemProcessRunner().run(invocation);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, 3);
    EXPECT_EQ(result->standardError, "counting\ndone");
    const QList<std::pair<QByteArray, bool>> expected{
        {"counting\n", false}, {"counting\n", true}, {"counting\ndone\n", false}};
    EXPECT_EQ(told, expected);
}

TEST(SystemProcessRunner, InvalidUtf8InStandardErrorIsReplaced)
{
    SystemProcessRunner runner;
    const auto result = runner.run(shell("printf 'a\\377b' >&2"));
    ASSERT_TRUE(result.has_value());
    // Octal 377 is the byte 0xff, which is replaced by U+FFFD.
    EXPECT_EQ(result->standardError, QString::fromUtf8("a\xEF\xBF\xBD" "b"));
}

TEST(SystemProcessRunner, ReturnsSeveralMegabytesByteForByte)
{
    TemporaryFolder folder;
    // Six megabytes where byte i is (i * 7919) % 251, so byte 1 is 138. The same bytes also go to
    // standard error, so both streams carry six megabytes in one run.
    QByteArray expected(6 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<char>((i * 7919) % 251);
    const QString path = folder.write("blob", expected);
    SystemProcessRunner runner;
    auto invocation = shell("cat \"$0\"; cat \"$0\" >&2");
    invocation.arguments.append(path);
    const auto result = runner.run(invocation);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->standardOutput.size(), expected.size());
    EXPECT_TRUE(result->standardOutput == expected);
}

TEST(SystemProcessRunner, PassesTheEnvironmentWorkingFolderAndStandardInput)
{
    TemporaryFolder folder;
    SystemProcessRunner runner;
    auto invocation = shell("pwd; printf '%s\\n' \"$ONLY\"; env | wc -l; cat");
    // This environment replaces the parent's entirely; only ONLY is given.
    invocation.environment = {{"ONLY", "this"}};
    invocation.currentDirectory = folder.path();
    invocation.standardInput = QByteArray("from stdin");
    const auto result = runner.run(invocation);
    ASSERT_TRUE(result.has_value());
    const QStringList lines = result->outputString().split('\n');
    // pwd is compared with the canonical path, so a temporary folder reached through a link still
    // matches.
    EXPECT_EQ(lines.value(0), QDir(folder.path()).canonicalPath());
    EXPECT_EQ(lines.value(1), "this");
    // sh adds PWD and maybe SHLVL and _; nothing from the test's own environment (HOME, PATH) passes.
    EXPECT_LE(lines.value(2).trimmed().toInt(), 4);
    EXPECT_EQ(lines.value(3), "from stdin");
}

// A folder whose name is not UTF-8 ("caf\xe9"), carried as `PathBytes` escapes: the child works in
// that very folder, never in the folder Qt's re-encoding would name ("caf\xef\xbf\xbd").
TEST(SystemProcessRunner, AWorkingFolderThatIsNotUtf8IsEnteredByItsBytes)
{
    TemporaryFolder folder;
    const QByteArray base = PathBytes::encode(QDir(folder.path()).canonicalPath());
    const QByteArray exact = base + "/caf\xe9";
    // The twin exists so that a run entering the re-encoded name would succeed and print the wrong
    // folder instead of failing.
    const QByteArray twin = base + "/caf\xef\xbf\xbd";
    ASSERT_EQ(::mkdir(exact.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(twin.constData(), 0755), 0);
    // The byte-named folder is removed by its exact bytes when the test ends.
    const ByteNamedFiles::RemovedAtEnd removed(exact);
    // Decoding gives the escaped string form that the invocation carries.
    const QString path = PathBytes::decode(exact);

    SystemProcessRunner runner;
    auto invocation = shell("pwd");
    invocation.currentDirectory = path;
    const auto result = runner.run(invocation);
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(result->exitCode, 0);
    EXPECT_EQ(result->standardOutput, exact + "\n");

    // Gone, the command does not fall back on the folder Qt would name.
    ASSERT_EQ(::rmdir(exact.constData()), 0);
    const auto gone = runner.run(invocation);
    ASSERT_FALSE(gone.has_value());
    // With the exact folder gone the run fails to launch, with exit code -1, although the twin
    // still exists.
    EXPECT_EQ(gone.error().as<TallowmereError::CommandFailed>()->exitCode, -1);
}

// Qt would pass such a name as other bytes, naming another file: the command is not run at all.
TEST(SystemProcessRunner, AnArgumentThatIsNotUtf8IsRefusedBeforeAnythingRuns)
{
    TemporaryFolder folder;
    const QString marker = folder.filePath("ran");
    SystemProcessRunner runner;
    // The process count is global, so the test compares it before and after.
    const quint64 before = SystemProcessRunner::startedProcessCount();
    auto invocation = shell("touch '" + marker + "'; ls \"$1\"");
    // With sh -c, x becomes $0 and the name that is not UTF-8 becomes $1.
    invocation.arguments << QStringLiteral("x") << PathBytes::decode(QByteArray("caf\xe9"));
    const auto result = runner.run(invocation);
    ASSERT_FALSE(result.has_value());
    const auto* failed = result.error().as<TallowmereError::CommandFailed>();
    ASSERT_NE(failed, nullptr);
    // The refusal uses the launch-failure exit code -1 and names the UTF-8 problem.
    EXPECT_EQ(failed->exitCode, -1);
    EXPECT_TRUE(failed->message.contains("not valid UTF-8")) << failed->message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(SystemProcessRunner::startedProcessCount(), before);
}

TEST(SystemProcessRunner, WithoutInputTheChildReadsTheNullDevice)
{
    SystemProcessRunner runner;
    // With no standard input given, cat reads end of file at once, so only done is printed.
    const auto result = runner.run(shell("cat; echo done"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outputString(), "done\n");
}

TEST(SystemProcessRunner, LaunchFailuresAreCommandFailedWithMinusOne)
{
    SystemProcessRunner runner;
    CommandInvocation missing{"/nonexistent/tool", {"a", "b", "c", "d"}};
    const auto result = runner.run(missing);
    ASSERT_FALSE(result.has_value());
    const auto* failed = result.error().as<TallowmereError::CommandFailed>();
    ASSERT_NE(failed, nullptr);
    // The failure names the command by its display name, which keeps three of the four arguments.
    EXPECT_EQ(failed->command, "tool a b c");
    EXPECT_EQ(failed->exitCode, -1);
    EXPECT_FALSE(failed->message.isEmpty());

    // No search of PATH: a bare name is refused.
    const auto relative = runner.run(CommandInvocation{"sh", {"-c", "true"}});
    ASSERT_FALSE(relative.has_value());
    EXPECT_TRUE(relative.error().is<TallowmereError::CommandFailed>());

    auto badFolder = shell("true");
    // A working folder that does not exist is a launch failure too.
    badFolder.currentDirectory = "/nonexistent/folder";
    const auto inMissingFolder = runner.run(badFolder);
    ASSERT_FALSE(inMissingFolder.has_value());
    EXPECT_EQ(inMissingFolder.error().as<TallowmereError::CommandFailed>()->exitCode, -1);
}

TEST(SystemProcessRunner, TimeOutReportsWholeSecondsAfterTheChildHasEnded)
{
    TemporaryFolder folder;
    const QString pidFile = folder.filePath("pid");
    SystemProcessRunner runner(200ms);
    // exec replaces the shell with sleep under the same pid, so the pid file names the process
    // that must be gone. The file's path reaches the script as $0.
    auto invocation = shell("echo $$ > \"$0\"; exec sleep 30", 1.9s);
    invocation.arguments.append(pidFile);
    QElapsedTimer timer;
    timer.start();
    const auto result = runner.run(invocation);
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_FALSE(result.has_value());
    // A 1.9 second time-out is reported as 1 whole second, truncated rather than rounded. The
    // error names the full command line, not the three-argument display name.
    EXPECT_EQ(result.error(), Failure(TallowmereError::commandTimedOut("sh -c echo $$ > \"$0\"; exec sleep 30 " + pidFile, 1)));

    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // By the time the run returns, the process named in the pid file no longer exists.
    EXPECT_FALSE(processExists(file.readAll().trimmed().toLongLong()));
}

TEST(SystemProcessRunner, ChildThatIgnoresTermIsKilledAfterTheGrace)
{
    SystemProcessRunner runner(300ms);
    QElapsedTimer timer;
    timer.start();
    // The shell ignores TERM, so it ends only when killed. A 0.5 second time-out is reported as 0
    // seconds.
    const auto result = runner.run(shell("trap '' TERM; while :; do sleep 0.05; done", 0.5s));
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().as<TallowmereError::CommandTimedOut>()->seconds, 0);
}

TEST(SystemProcessRunner, GrandchildHoldingThePipeNeitherHangsARunNorOutlivesATimeOut)
{
    TemporaryFolder folder;
    SystemProcessRunner runner(200ms);

    // The child exits at once while a grandchild keeps standard output open.
    QElapsedTimer timer;
    timer.start();
    // The background sleep inherits standard output, yet the run returns once the shell exits,
    // well within five seconds.
    const auto quick = runner.run(shell("sleep 20 & echo started"));
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(quick->outputString(), "started\n");

    // On a time-out the whole group goes, grandchildren included.
    const QString pidFile = folder.filePath("grandchild");
    // The background sleep's pid is saved through $! before the shell waits for it.
    auto invocation = shell("sleep 30 & echo $! > \"$0\"; wait", 0.5s);
    invocation.arguments.append(pidFile);
    const auto timedOut = runner.run(invocation);
    ASSERT_FALSE(timedOut.has_value());
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 grandchild = file.readAll().trimmed().toLongLong();
    ASSERT_GT(grandchild, 0);
    // Polls for up to two seconds, 100 times 20 ms, since the killed grandchild may take a moment
    // to disappear.
    for (int i = 0; i < 100 && processExists(grandchild); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(processExists(grandchild));
}

TEST(SystemProcessRunner, CancellationStopsTheChildAndFailsWithCancellation)
{
    SystemProcessRunner runner(200ms);
    std::stop_source stop;
    // The stop is requested 300 ms into a run that would otherwise wait on a 30 second sleep under
    // a 60 second time-out.
    std::jthread canceller([&] {
        std::this_thread::sleep_for(300ms);
        stop.request_stop();
    });
    QElapsedTimer timer;
    timer.start();
    const auto result = runner.run(shell("sleep 30", 60s), stop.get_token());
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().isCancellation());
}

TEST(SystemProcessRunner, ConcurrentRunsKeepTheirOutputsApart)
{
    SystemProcessRunner runner;
    QList<QFuture<QByteArray>> runs;
    for (int i = 0; i < 8; ++i) {
        // Eight runs share one runner at once, and each prints its own number five times. A failed
        // run returns "failed", so it shows up in the comparison.
        runs.append(QtConcurrent::run([&runner, i] {
            const auto result = runner.run(shell(QStringLiteral("for n in 1 2 3 4 5; do echo run%1; done").arg(i)));
            return result ? result->standardOutput : QByteArray("failed");
        }));
    }
    for (int i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].result(), QByteArray(QStringLiteral("run%1\n").arg(i).repeated(5).toUtf8()));

    // Also from a plain thread that Qt did not start.
    QByteArray fromStdThread;
    std::thread([&] { fromStdThread = runner.run(shell("echo plain"))->standardOutput; }).join();
    EXPECT_EQ(fromStdThread, "plain\n");
}

TEST(SystemProcessRunner, SignalDeathReportsTheSignalNumber)
{
    SystemProcessRunner runner;
    // A shell that kills itself with signal 9 gives a result whose exit code is the signal number,
    // not an error.
    const auto result = runner.run(shell("kill -9 $$"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitCode, 9);
}

TEST(SystemProcessRunner, CountsTheProcessesItStarts)
{
    SystemProcessRunner runner;
    const auto before = SystemProcessRunner::startedProcessCount();
    // One run launches and the other fails before launch, so the count grows by exactly one.
    runner.run(shell("true"));
    runner.run(CommandInvocation{"/nonexistent"});
    EXPECT_EQ(SystemProcessRunner::startedProcessCount() - before, 1u);
}

TEST(FakeProcessRunner, LatestMatchingStubAnswersAndEveryCallIsRecorded)
{
    FakeProcessRunner runner;
    // Two stubs match status, and the later one answers. The predicate stub takes standard output,
    // standard error and exit code in that order.
    runner.stub(QStringList{"status"}, "first");
    runner.stub([](const CommandInvocation& invocation) { return invocation.arguments.value(0) == "status"; }, "second",
                "warn", 3);
    const auto answered = runner.run(CommandInvocation{"/usr/bin/git", {"status"}});
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(*answered, (CommandResult{3, "second", "warn"}));

    const auto unmatched = runner.run(CommandInvocation{"/usr/bin/git", {"log", "-1", "--oneline", "HEAD"}});
    ASSERT_TRUE(unmatched.has_value());
    // A call with no matching stub gets exit code 127 and an error naming the command by its
    // display name, which drops HEAD.
    EXPECT_EQ(unmatched->exitCode, 127);
    EXPECT_EQ(unmatched->standardError, "no stub for git log -1 --oneline");
    // Both calls, matched or not, are recorded.
    EXPECT_EQ(runner.invocations().size(), 2u);
}

} // namespace
