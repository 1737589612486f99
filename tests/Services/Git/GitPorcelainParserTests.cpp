#include "Services/Git/GitPorcelainParser.h"
#include "Support/GitSandbox.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

void PrintTo(const GitStatusSummary& summary, std::ostream* out)
{
    *out << "staged " << summary.stagedCount << ", modified " << summary.modifiedCount << ", untracked "
         << summary.untrackedCount << ", conflicted " << summary.conflictedCount << ", changed ["
         << summary.changedPaths.join(" | ").toStdString() << "], untracked ["
         << summary.untrackedPaths.join(" | ").toStdString() << "], ignored ["
         << summary.ignoredPaths.join(" | ").toStdString() << "]";
}

namespace {

using namespace GitPorcelainParser;

QByteArray nul(std::initializer_list<const char*> fields, bool terminated = true)
{
    QByteArray data;
    for (const char* field : fields) {
        data.append(field);
        data.append('\0');
    }
    if (!terminated)
        data.chop(1);
    return data;
}

QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

TEST(GitPorcelainParser, SplitNulTerminated)
{
    const std::pair<QByteArray, QStringList> cases[]{
        {QByteArray(), {}},
        {QByteArray(1, '\0'), {""}},
        {QByteArray("a\0\0b\0", 5), {"a", "", "b"}},
        {QByteArray("a\0b", 3), {"a", "b"}},
        // A byte that is not UTF-8 is kept, so the path can go back to git as it came.
        {QByteArray("x\xff" "y\0z", 5), {"x" + QString(QChar(0xDCFF)) + "y", "z"}},
    };
    for (const auto& [data, fields] : cases)
        EXPECT_EQ(splitNulTerminated(data), fields) << data.toHex().toStdString();
}

TEST(GitPorcelainParser, ShortBranchName)
{
    EXPECT_EQ(shortBranchName("refs/heads/feature/x"), "feature/x");
    EXPECT_EQ(shortBranchName("refs/remotes/origin/main"), "origin/main");
    EXPECT_EQ(shortBranchName("refs/tags/v1"), "refs/tags/v1");
    EXPECT_EQ(shortBranchName("main"), "main");
}

TEST(GitPorcelainParser, WorktreeListRecords)
{
    const QString sha = "1111111111111111111111111111111111111111";
    const QByteArray data = nul({"worktree /src/app", "HEAD 1111111111111111111111111111111111111111",
                                 "branch refs/heads/main", "", "worktree /src/app-feature",
                                 "HEAD 1111111111111111111111111111111111111111", "detached", "locked", "",
                                 "worktree /src/app-old", "branch refs/heads/old",
                                 "prunable gitdir file points to non-existent location"});
    const QList<GitWorktreeEntry> expected{
        {.path = "/src/app", .head = sha, .branch = "main", .isMain = true},
        {.path = "/src/app-feature", .head = sha, .isDetached = true, .isLocked = true},
        {.path = "/src/app-old", .branch = "old", .isPrunable = true,
         .prunableReason = "gitdir file points to non-existent location"},
    };
    EXPECT_EQ(parseWorktreeList(data), expected);

    // Fields before the first "worktree" belong to no entry; "HEAD" alone gives an empty head.
    const auto stray = parseWorktreeList(nul({"branch refs/heads/x", "worktree /a", "HEAD", "unknown-key value"}));
    ASSERT_EQ(stray.size(), 1);
    EXPECT_EQ(stray[0], (GitWorktreeEntry{.path = "/a", .head = "", .isMain = true}));
    EXPECT_TRUE(parseWorktreeList({}).isEmpty());
}

class WorktreeListFromGit : public ::testing::Test {
protected:
    GitSandbox sandbox;
};

TEST_F(WorktreeListFromGit, LinkedDetachedLockedAndPrunableEntries)
{
    const QString app = sandbox.makeRepository("app");
    const QString root = canonical(sandbox.path());
    sandbox.git(app, {"worktree", "add", "--quiet", "-b", "feature/ü", root + "/wt/feature ü space"});
    sandbox.git(app, {"worktree", "add", "--quiet", "--detach", root + "/wt/detached"});
    sandbox.git(app, {"worktree", "add", "--quiet", "-b", "busy", root + "/wt/locked"});
    sandbox.git(app, {"worktree", "lock", "--reason", "agent is busy\nsecond line", root + "/wt/locked"});
    sandbox.git(app, {"worktree", "add", "--quiet", "-b", "plain-lock", root + "/wt/locked plain"});
    sandbox.git(app, {"worktree", "lock", root + "/wt/locked plain"});
    sandbox.git(app, {"worktree", "add", "--quiet", "-b", "gone", root + "/wt/gone"});
    ASSERT_TRUE(QDir(root + "/wt/gone").removeRecursively());

    const QString head = QString::fromUtf8(sandbox.git(app, {"rev-parse", "HEAD"})).trimmed();
    const QByteArray output = sandbox.git(app, {"worktree", "list", "--porcelain", "-z"});
    const QList<GitWorktreeEntry> expected{
        {.path = root + "/app", .head = head, .branch = "main", .isMain = true},
        {.path = root + "/wt/detached", .head = head, .isDetached = true},
        {.path = root + "/wt/feature ü space", .head = head, .branch = "feature/ü"},
        {.path = root + "/wt/gone", .head = head, .branch = "gone", .isPrunable = true,
         .prunableReason = "gitdir file points to non-existent location"},
        {.path = root + "/wt/locked", .head = head, .branch = "busy", .isLocked = true,
         .lockReason = "agent is busy\nsecond line"},
        {.path = root + "/wt/locked plain", .head = head, .branch = "plain-lock", .isLocked = true},
    };
    EXPECT_EQ(parseWorktreeList(output), expected);

    // A last record cut short of its terminators is kept all the same.
    ASSERT_TRUE(output.endsWith(QByteArray("\0\0", 2)));
    EXPECT_EQ(parseWorktreeList(output.chopped(1)), expected);
    EXPECT_EQ(parseWorktreeList(output.chopped(2)), expected);
}

TEST_F(WorktreeListFromGit, BareRepositoryIsTheMainEntry)
{
    const QString app = sandbox.makeRepository("app");
    const QString root = canonical(sandbox.path());
    sandbox.git(root, {"clone", "--quiet", "--bare", app, root + "/app.git"});
    sandbox.git(root + "/app.git", {"worktree", "add", "--quiet", root + "/linked", "main"});

    const auto entries = parseWorktreeList(sandbox.git(root + "/app.git", {"worktree", "list", "--porcelain", "-z"}));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], (GitWorktreeEntry{.path = root + "/app.git", .isBare = true, .isMain = true}));
    EXPECT_EQ(entries[1].path, root + "/linked");
    EXPECT_EQ(entries[1].branch, "main");
    EXPECT_FALSE(entries[1].isMain);
}

TEST(GitPorcelainParser, StatusRecords)
{
    const QByteArray data = nul({
        "# branch.oid 1111111111111111111111111111111111111111",
        "1 M. N... 100644 100644 100644 aaaa bbbb src/a b.txt",
        "1 .M N... 100644 100644 100644 aaaa bbbb docs/readme",
        "2 R. N... 100644 100644 100644 aaaa bbbb R100 new name.txt",
        "old name.txt",
        "u UU N... 100644 100644 100644 100644 aaaa bbbb cccc conflict.txt",
        "? notes.txt",
        "! build/",
    });
    GitStatusSummary expected;
    expected.stagedCount = 2;
    expected.modifiedCount = 1;
    expected.untrackedCount = 1;
    expected.conflictedCount = 1;
    expected.changedPaths = {"src/a b.txt", "docs/readme", "new name.txt", "conflict.txt"};
    expected.untrackedPaths = {"notes.txt"};
    expected.ignoredPaths = {"build/"};
    EXPECT_EQ(parseStatus(data), expected);
}

TEST(GitPorcelainParser, StatusRecordEdges)
{
    struct Case {
        const char* name;
        QByteArray data;
        int staged, modified, untracked, conflicted;
        QStringList changed, untrackedPaths;
    };
    const Case cases[]{
        {"changed in both places counts twice, listed once",
         nul({"1 MM N... 100644 100644 100644 aaaa bbbb both.txt"}), 1, 1, 0, 0, {"both.txt"}, {}},
        {"eight parts is too short", nul({"1 MM N... 100644 100644 100644 aaaa bbbb"}), 0, 0, 0, 0, {}, {}},
        {"an ordinary path keeps its spaces",
         nul({"1 A. N... 000000 100644 100644 0000 bbbb  two  spaces "}), 1, 0, 0, 0, {" two  spaces "}, {}},
        {"a short rename does not swallow the next record",
         nul({"2 R. N... 100644 100644 100644 aaaa bbbb new.txt", "? next.txt"}), 0, 0, 1, 0, {}, {"next.txt"}},
        {"a short rename leaves a stray path, which is no record",
         nul({"2 R. N... 100644 100644 100644 aaaa bbbb new.txt", "old.txt"}), 0, 0, 0, 0, {}, {}},
        {"a short unmerged record is skipped", nul({"u UU N... 100644 100644 100644 100644 aaaa bbbb cccc"}), 0,
         0, 0, 0, {}, {}},
        {"a missing Y counts as unchanged", nul({"1 M N... 100644 100644 100644 aaaa bbbb x"}), 1, 0, 0, 0, {"x"}, {}},
        {"empty fields and unknown kinds are skipped", nul({"", "z something", "?"}), 0, 0, 1, 0, {}, {""}},
    };
    for (const Case& c : cases) {
        const GitStatusSummary summary = parseStatus(c.data);
        EXPECT_EQ(summary.stagedCount, c.staged) << c.name;
        EXPECT_EQ(summary.modifiedCount, c.modified) << c.name;
        EXPECT_EQ(summary.untrackedCount, c.untracked) << c.name;
        EXPECT_EQ(summary.conflictedCount, c.conflicted) << c.name;
        EXPECT_EQ(summary.changedPaths, c.changed) << c.name;
        EXPECT_EQ(summary.untrackedPaths, c.untrackedPaths) << c.name;
    }
}

TEST(GitPorcelainParser, FilesChangedOnDiskOnly)
{
    const QByteArray data = nul({
        "1 .M N... 100644 100644 100644 aaaa aaaa on disk.txt",
        "1 MM N... 100644 100644 100644 aaaa bbbb staged and on disk.txt",
        "1 M. N... 100644 100644 100644 aaaa bbbb staged.txt",
        "1 .M S.M. 160000 160000 160000 aaaa aaaa submodule",
        "1 .T N... 100644 100644 120000 aaaa aaaa now a link",
        "1 .D N... 100644 100644 000000 aaaa aaaa gone.txt",
        "2 R. N... 100644 100644 100644 aaaa aaaa R100 renamed.txt",
        // The path the rename started from, which is no record of its own.
        "1 .M N... 100644 100644 100644 aaaa aaaa x",
        "? untracked.txt",
        "1 .M N... 100644 100644 100644 aaaa aaaa last.txt",
    });
    EXPECT_EQ(changedOnDiskOnly(data), (QStringList{"on disk.txt", "last.txt"}));
    // A short rename has no path of its own to skip.
    EXPECT_EQ(changedOnDiskOnly(nul({"2 R. N... 100644 100644 100644 aaaa bbbb new.txt",
                                     "1 .M N... 100644 100644 100644 aaaa aaaa next.txt"})),
              QStringList{"next.txt"});
}

TEST(GitPorcelainParser, StatusFromGitWithRenamesConflictsAndUnusualNames)
{
    GitSandbox sandbox;
    const QString repo = sandbox.makeRepository("repo");
    sandbox.commitFile(repo, ".gitignore", "build/\n.env\n");
    for (const char* name : {"src/a b.txt", "docs/readme", "old name.txt", "both.txt", "ünï cödé.txt", "conflict.txt"})
        sandbox.commitFile(repo, QString::fromUtf8(name), "original\n");
    sandbox.git(repo, {"switch", "--quiet", "-c", "other"});
    sandbox.commitFile(repo, "conflict.txt", "theirs\n");
    sandbox.git(repo, {"switch", "--quiet", "main"});
    sandbox.commitFile(repo, "conflict.txt", "ours\n");
    sandbox.git(repo, {"merge", "--quiet", "other"}, 1);

    const auto write = [&](const QString& name, const QByteArray& contents) {
        QFile file(QDir(repo).filePath(name));
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    };
    write("src/a b.txt", "staged\n");
    sandbox.git(repo, {"add", "--", "src/a b.txt"});
    write("docs/readme", "unstaged\n");
    write("both.txt", "staged\n");
    sandbox.git(repo, {"add", "--", "both.txt"});
    write("both.txt", "and again\n");
    sandbox.git(repo, {"mv", "--", "old name.txt", "new name.txt"});
    write("ünï cödé.txt", "staged\n");
    sandbox.git(repo, {"add", "--", "ünï cödé.txt"});
    write("notes.txt", "new\n");
    write("new dir/x y.txt", "new\n");
    write("build/out.o", "object\n");
    write(".env", "SECRET=1\n");

    const QByteArray output =
        sandbox.git(repo, {"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=traditional"});
    GitStatusSummary expected;
    expected.stagedCount = 4;   // src/a b.txt, both.txt, the rename, ünï cödé.txt
    expected.modifiedCount = 2; // docs/readme, both.txt
    expected.untrackedCount = 2;
    expected.conflictedCount = 1;
    // Git lists the unmerged entries after the other changes.
    expected.changedPaths = {"both.txt", "docs/readme", "new name.txt", "src/a b.txt", "ünï cödé.txt", "conflict.txt"};
    expected.untrackedPaths = {"new dir/x y.txt", "notes.txt"};
    expected.ignoredPaths = {".env", "build/out.o"};
    const GitStatusSummary summary = parseStatus(output);
    EXPECT_EQ(summary, expected);
    EXPECT_TRUE(summary.hasConflicts());

    // Git ends every record with a NUL; output cut before the last one reads the same.
    EXPECT_EQ(parseStatus(output.chopped(1)), expected);
}

TEST(GitPorcelainParser, RenameAsTheLastRecordFromGit)
{
    GitSandbox sandbox;
    const QString repo = sandbox.makeRepository("repo");
    sandbox.git(repo, {"mv", "--", "README.md", "READ ME ü.md"});
    const QByteArray output = sandbox.git(repo, {"status", "--porcelain=v2", "-z"});
    for (const QByteArray& data : {output, output.chopped(1)}) {
        const GitStatusSummary summary = parseStatus(data);
        EXPECT_EQ(summary.stagedCount, 1);
        EXPECT_EQ(summary.changedPaths, QStringList{"READ ME ü.md"});
        EXPECT_TRUE(summary.untrackedPaths.isEmpty());
    }
}

TEST(GitPorcelainParser, SubmoduleSummary)
{
    const std::pair<const char*, bool> cases[]{
        {"", false},
        {" 1111111111111111111111111111111111111111 lib (heads/main)\n", false},
        {"-1111111111111111111111111111111111111111 lib\n", false},
        {" 1111 a (x)\nU0000000000000000000000000000000000000000 b\n 2222 c (y)\n", true},
        {"\n\n+1111111111111111111111111111111111111111 lib (heads/main)\n", true},
    };
    for (const auto& [output, review] : cases)
        EXPECT_EQ(submodulesNeedReview(output), review) << output;
}

TEST(GitPorcelainParser, SubmoduleSummaryFromGit)
{
    GitSandbox sandbox;
    const QString library = sandbox.makeRepository("library");
    const QString super = sandbox.makeRepository("super");
    sandbox.git(super, {"-c", "protocol.file.allow=always", "submodule", "add", "--quiet", "--", library, "lib"});
    sandbox.git(super, {"commit", "--quiet", "-m", "add lib"});
    const QStringList status{"submodule", "status", "--recursive"};
    EXPECT_FALSE(submodulesNeedReview(QString::fromUtf8(sandbox.git(super, status))));

    sandbox.commitFile(super + "/lib", "more.txt", "moved on\n");
    EXPECT_TRUE(submodulesNeedReview(QString::fromUtf8(sandbox.git(super, status))));

    const QString fresh = sandbox.filePath("fresh");
    sandbox.git(sandbox.path(), {"clone", "--quiet", super, fresh});
    const QString uninitialised = QString::fromUtf8(sandbox.git(fresh, status));
    EXPECT_TRUE(uninitialised.startsWith('-')) << uninitialised.toStdString();
    EXPECT_FALSE(submodulesNeedReview(uninitialised));
}

} // namespace
