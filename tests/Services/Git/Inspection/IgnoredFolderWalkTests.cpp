#include "Services/Git/Inspection/IgnoredFolderWalk.h"
#include "Support/ByteNamedFiles.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnprivilegedChild.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

namespace {

// "path" for a file, "path/" for a folder; then "complete" or "incomplete".
QStringList described(const IgnoredFolderWalk::Findings& findings)
{
    QStringList lines;
    for (const IgnoredFolderWalk::Found& found : findings.found)
        lines.append(found.relativePath + (found.isDirectory ? "/" : ""));
    lines.append(findings.complete ? "complete" : "incomplete");
    return lines;
}

// Run as nobody: the findings of one walk, a line each.
const bool registered = UnprivilegedChild::add(QStringLiteral("ignored-folder-walk"), [](const QStringList& arguments) {
    for (const QString& line : described(IgnoredFolderWalk::sensitiveFiles(arguments.value(0), arguments.value(1))))
        std::printf("%s\n", qUtf8Printable(line));
    return 0;
});

TEST(IgnoredFolderWalk, FindsSensitiveFilesAtAnyDepthWithoutLeavingTheFolder)
{
    TemporaryFolder worktree;
    for (const char* file : {"local/.env", "local/id_rsa", "local/notes.txt", "local/deeper/still/service-account.json",
                             "local/secrets/a.txt", "local/node_modules/pkg/.env", "local/build/server.key"})
        worktree.write(file, "x\n");
    const ByteNamedFiles::RemovedAtEnd removed(PathBytes::encode(worktree.filePath("local")));
    ASSERT_TRUE(ByteNamedFiles::write(worktree.path(), "local/caf\xe9.pem", "key\n"));
    // Links are never followed, wherever they lead; a link with a sensitive name is one.
    const QString outside = worktree.write("elsewhere/.env", "TOKEN=outside\n");
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), worktree.filePath("local/link-to-elsewhere")));
    ASSERT_TRUE(QFile::link(outside, worktree.filePath("local/linked.env")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(worktree.filePath("local/pipe.pem")).constData(), 0600), 0);

    const IgnoredFolderWalk::Findings findings = IgnoredFolderWalk::sensitiveFiles(worktree.path(), "local");
    // Depth first, names in byte order; a sensitive folder is reported whole, folders named like
    // rebuildable output are looked through too.
    EXPECT_EQ(described(findings), (QStringList{"local/.env", "local/build/server.key", PathBytes::decode("local/caf\xe9.pem"),
                                                "local/deeper/still/service-account.json", "local/id_rsa",
                                                "local/linked.env", "local/node_modules/pkg/.env", "local/secrets/", "complete"}));
    // The name that is not UTF-8 keeps its bytes.
    ASSERT_EQ(findings.found.size(), 8);
    EXPECT_EQ(PathBytes::encode(findings.found[2].relativePath), QByteArray("local/caf\xe9.pem"));
    EXPECT_FALSE(PathBytes::namedExactlyByQt(findings.found[2].relativePath));

    // A folder that is gone, a file, or a link to a folder has nothing beneath it.
    ASSERT_TRUE(QFile::link(worktree.filePath("local"), worktree.filePath("linked-local")));
    for (const char* name : {"gone", "local/notes.txt", "linked-local"})
        EXPECT_EQ(described(IgnoredFolderWalk::sensitiveFiles(worktree.path(), name)), QStringList{"complete"}) << name;
}

// Listing links: every link beneath the folder, at any depth, whatever its name, in folders of any
// name (sensitive or rebuildable too), none followed; files, folders and pipes are left out.
TEST(IgnoredFolderWalk, ListsEveryLinkBeneathAFolderWithoutFollowingOne)
{
    TemporaryFolder worktree;
    for (const char* file : {"secrets/prod.key", "secrets/nested/.ssh/known_hosts", "secrets/build/out.txt", "elsewhere/a.txt"})
        worktree.write(file, "x\n");
    const struct { const char* link; const char* text; } links[] = {
        {"secrets/prod.json", "../config/prod.json"}, {"secrets/nested/.ssh/id_rsa", "../../../deploy/key.txt"},
        {"secrets/build/current", "out.txt"}, {"secrets/elsewhere", "../elsewhere"},
    };
    for (const auto& l : links)
        ASSERT_TRUE(QFile::link(l.text, worktree.filePath(l.link))) << l.link;
    ASSERT_EQ(::mkfifo(QFile::encodeName(worktree.filePath("secrets/pipe")).constData(), 0600), 0);

    EXPECT_EQ(described(IgnoredFolderWalk::links(worktree.path(), "secrets")),
              (QStringList{"secrets/build/current", "secrets/elsewhere", "secrets/nested/.ssh/id_rsa", "secrets/prod.json", "complete"}));
    EXPECT_EQ(described(IgnoredFolderWalk::links(worktree.path(), "secrets/elsewhere")), QStringList{"complete"});
    EXPECT_EQ(described(IgnoredFolderWalk::links(worktree.path(), "secrets", 3)).last(), "incomplete");
}

TEST(IgnoredFolderWalk, StopsAtItsBoundsAndSaysSo)
{
    TemporaryFolder worktree;
    for (const char* file : {"big/a.txt", "big/b.txt", "big/c/.env", "big/d.txt"})
        worktree.write(file, "x\n");
    // Five entries: four names and the folder "c".
    EXPECT_EQ(described(IgnoredFolderWalk::sensitiveFiles(worktree.path(), "big", 5)),
              (QStringList{"big/c/.env", "complete"}));
    EXPECT_EQ(described(IgnoredFolderWalk::sensitiveFiles(worktree.path(), "big", 4)).last(), "incomplete");

    QString deep = "deep";
    for (int level = 0; level <= IgnoredFolderWalk::depthLimit; ++level)
        deep += "/d";
    worktree.write(deep + "/notes.txt", "x\n");
    EXPECT_EQ(described(IgnoredFolderWalk::sensitiveFiles(worktree.path(), "deep")), QStringList{"incomplete"});
}

TEST(IgnoredFolderWalk, AFolderThatCannotBeReadLeavesItIncomplete)
{
    TemporaryFolder worktree;
    worktree.write("local/.env", "x\n");
    worktree.write("local/closed/id_rsa", "x\n");
    const QString closed = worktree.filePath("local/closed");
    for (const QString& folder : {worktree.path(), worktree.filePath("local")})
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    UnprivilegedChild::openWayTo("/", worktree.filePath("x"));

    const auto outcome = UnprivilegedChild::run("ignored-folder-walk", {worktree.path(), "local"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();
    EXPECT_EQ(outcome.output.split('\n', Qt::SkipEmptyParts), (QStringList{"local/.env", "incomplete"}));
}

} // namespace
