/*
 * Exercises TrashMover::moveToTrash against a home Trash found through XDG_DATA_HOME. It runs
 * either in this process or, where permissions matter, in an unprivileged child that runs the
 * "trash-move" handler registered below. Each test checks the returned path or the error
 * description, then looks on disk: where the item ended up, what Trash/files and Trash/info hold,
 * and whether a failure left the item where it was. ScopedWorkingFolder moves into an empty
 * folder, so the tests can prove nothing is created relative to the current folder.
 */
#include "Services/FileSystem/TrashMover.h"
#include "Shared/Foundation/PathBytes.h"
#include "Support/ByteNamedFiles.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnprivilegedChild.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

namespace {

// Run as nobody: arguments are the data folder and the item.
const bool registered = UnprivilegedChild::add(QStringLiteral("trash-move"), [](const QStringList& arguments) {
    // The child sets XDG_DATA_HOME itself, so its Trash is looked for under the folder the parent
    // chose rather than under the unprivileged user's home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(arguments.at(0)));
    const auto moved = TrashMover::moveToTrash(arguments.at(1));
    // The parent reads this standard output and matches it with startsWith or an exact comparison.
    // Exit code 0 means moved, 1 means not.
    std::printf("%s\n", moved ? "moved" : qUtf8Printable(moved.error().description()));
    return moved ? 0 : 1;
});

// Moves into the working folder for the life of the object.
class ScopedWorkingFolder {
public:
    // Captures the current folder before changing it, so the destructor restores it even when an
    // ASSERT returns early from the test.
    explicit ScopedWorkingFolder(const QString& path) : m_previous(QDir::currentPath()) { QDir::setCurrent(path); }
    ~ScopedWorkingFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

TEST(TrashMover, MakesTheDataFolderAndMovesIntoTheHomeTrash)
{
    TemporaryFolder folder;
    const QString item = folder.write("project/build/out.o", "object code");
    // The data folder does not exist yet, so moveToTrash must create it along with Trash/files and
    // Trash/info.
    const QString dataHome = folder.filePath("not-yet/data");
    const QString working = folder.makeFolder("working");
    const ScopedEnvironmentVariable variable("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const ScopedWorkingFolder workingFolder(working);

    const auto moved = TrashMover::moveToTrash(folder.filePath("project/build"));
    ASSERT_TRUE(moved) << moved.error().description().toStdString();
    // The trashed path keeps the item's own name under Trash/files, and the record of where it
    // came from is that name plus ".trashinfo" under Trash/info.
    EXPECT_EQ(*moved, dataHome + "/Trash/files/build");
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_TRUE(QFileInfo(dataHome + "/Trash/files/build/out.o").isFile());
    EXPECT_TRUE(QFileInfo(dataHome + "/Trash/info/build.trashinfo").isFile());
    // Nothing was set up in the working folder instead.
    EXPECT_TRUE(QDir(working).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // A second item of the same name gets a place of its own.
    folder.makeFolder("other/build");
    // A second item also named build must land on a path of its own, and the first one's content
    // must still be there.
    const auto second = TrashMover::moveToTrash(folder.filePath("other/build"));
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *moved);
    EXPECT_TRUE(QFileInfo(*moved + "/out.o").isFile());
}

TEST(TrashMover, FailuresLeaveTheItemInPlace)
{
    TemporaryFolder folder;
    const QString item = folder.makeFolder("project/dist");
    // An empty regular file, so blocker/data can never be made as a folder and creating the data
    // folder fails.
    const QString blocker = folder.write("blocker", "");
    {
        // The data folder cannot be made.
        const ScopedEnvironmentVariable variable("XDG_DATA_HOME", QFile::encodeName(blocker + "/data"));
        const auto moved = TrashMover::moveToTrash(item);
        ASSERT_FALSE(moved);
        // Only the prefix is fixed; the reason after the colon comes from the failing system call.
        EXPECT_TRUE(moved.error().description().startsWith("Could not move " + item + " to the Trash: "));
        EXPECT_TRUE(QFileInfo(item).isDir());
    }
    // Outside the block, a missing item yields exactly the system's message for a missing file
    // after the fixed prefix.
    const auto missing = TrashMover::moveToTrash(folder.filePath("project/gone"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().description(),
              "Could not move " + folder.filePath("project/gone") + " to the Trash: No such file or directory");
}

TEST(TrashMover, AHomeTrashThatIsNotAFolderFailsWithoutMovingAnythingAnywhere)
{
    TemporaryFolder folder;
    const QString item = folder.write("project/build/out.o", "object code");
    const QString dataHome = folder.makeFolder("data");
    // A regular file sits where the Trash folder goes, so neither files nor info can be made under
    // it.
    folder.write("data/Trash", "a file where the Trash belongs");
    const QString working = folder.makeFolder("working");
    const ScopedEnvironmentVariable variable("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const ScopedWorkingFolder workingFolder(working);

    const auto moved = TrashMover::moveToTrash(folder.filePath("project/build"));
    ASSERT_FALSE(moved);
    EXPECT_TRUE(moved.error().description().startsWith("Could not move " + folder.filePath("project/build") + " to the Trash: "))
        << moved.error().description().toStdString();
    EXPECT_TRUE(QFileInfo(item).isFile());
    // The item never went through the working folder.
    EXPECT_TRUE(QDir(working).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << QDir(working).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
}

TEST(TrashMover, AnItemTheUserMayNotMoveStays)
{
    TemporaryFolder folder;
    const QString item = folder.write("protected/node_modules/index.js", "x");
    const QString dataHome = folder.makeFolder("data");
    // The data folder and the temporary folder are opened to everyone, so the child can reach
    // both. Any failure must then come from moving the item itself.
    QFile::setPermissions(dataHome, QFile::permissions(dataHome) | QFile::WriteOther | QFile::ExeOther | QFile::ReadOther);
    QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ReadOther | QFile::ExeOther);
    UnprivilegedChild::openWayTo("/", folder.filePath("x"));

    const auto outcome = UnprivilegedChild::run("trash-move", {dataHome, folder.filePath("protected/node_modules")});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output.toStdString() << outcome.errorOutput.toStdString();
    EXPECT_TRUE(outcome.output.startsWith("Could not move " + folder.filePath("protected/node_modules") + " to the Trash"))
        << outcome.output.toStdString();
    EXPECT_TRUE(QFileInfo(item).isFile());
    // Besides the item staying in place, nothing was left under the Trash's files folder.
    EXPECT_TRUE(QDir(dataHome + "/Trash/files").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(TrashMover, ATrashWhoseInfoFolderTheUserCannotWriteFailsInsteadOfHanging)
{
    // Left behind, say, by a program run as root: the Trash is there, but its "info" folder
    // takes no new file from the user.
    TemporaryFolder folder;
    const QString item = folder.write("project/node_modules/index.js", "x");
    const QString dataHome = folder.makeFolder("data");
    folder.makeFolder("data/Trash/info");
    // 0x7777 sets every Qt read, write and execute flag, so the child may write into files and
    // project. info keeps the permissions it was made with, so the child cannot add its record
    // there.
    QFile::setPermissions(folder.makeFolder("data/Trash/files"), QFile::Permissions(0x7777));
    QFile::setPermissions(folder.filePath("project"), QFile::Permissions(0x7777));
    UnprivilegedChild::openWayTo("/", folder.filePath("project/node_modules"));
    UnprivilegedChild::openWayTo("/", folder.filePath("data/Trash/info/x"));

    const auto outcome = UnprivilegedChild::run("trash-move", {dataHome, folder.filePath("project/node_modules")});
    // Getting any exit code at all shows the child finished rather than hanging.
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output.toStdString() << outcome.errorOutput.toStdString();
    EXPECT_TRUE(outcome.output.startsWith("Could not move " + folder.filePath("project/node_modules") + " to the Trash: "))
        << outcome.output.toStdString();
    EXPECT_TRUE(QFileInfo(item).isFile());
}

// What a file manager reads back to restore an item: every line of its record.
QList<QByteArray> recordLines(const QString& dataHome, const QString& trashedName)
{
    QFile record(dataHome + "/Trash/info/" + trashedName + ".trashinfo");
    // A record that cannot be opened gives no lines, so the caller's size check reports it.
    if (!record.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = record.readAll().split('\n');
    // Drops the empty piece after a final line break, so a three-line record ending in '\n' counts
    // as three lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

TEST(TrashMover, TheRecordOfWhereAnItemCameFromIsEscapedSoNoNameCanAddKeys)
{
    TemporaryFolder folder;
    const QString dataHome = folder.makeFolder("data");
    const ScopedEnvironmentVariable variable("XDG_DATA_HOME", QFile::encodeName(dataHome));
    // A line break in a folder name would otherwise start a line of its own in the record, here
    // one that sends a restore to another place.
    const QString parent = folder.makeFolder("100% real\nPath=/home/victim/.ssh");
    const QString item = folder.write("100% real\nPath=/home/victim/.ssh/build/out.o", "object code");
    // The path of the build folder, which is the item being trashed; its parent's name holds the
    // line break.
    const QString original = QFileInfo(item).absolutePath();

    const auto moved = TrashMover::moveToTrash(original);
    ASSERT_TRUE(moved) << moved.error().description().toStdString();
    const QList<QByteArray> lines = recordLines(dataHome, "build");
    ASSERT_EQ(lines.size(), 3) << QByteArray(lines.join('\n')).toStdString();
    EXPECT_EQ(lines[0], "[Trash Info]");
    ASSERT_TRUE(lines[1].startsWith("Path=/"));
    // The line break in the folder name must appear as %0A, and decoding everything after the five
    // characters of "Path=" must give back the exact bytes of the original path.
    EXPECT_TRUE(lines[1].contains("%0A"));
    EXPECT_EQ(QByteArray::fromPercentEncoding(lines[1].mid(5)), QFile::encodeName(original));
    // The space in the folder name is percent-encoded too, so the value holds none.
    EXPECT_FALSE(lines[1].contains(' '));
    // "DeletionDate=" is 13 characters long; what follows must parse as a timestamp in the given
    // format.
    EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), "yyyy-MM-ddThh:mm:ss").isValid())
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].startsWith("DeletionDate="));
    // Nothing but the record was written in the info folder.
    EXPECT_EQ(QDir(dataHome + "/Trash/info").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"build.trashinfo"});
    EXPECT_TRUE(QFileInfo(dataHome + "/Trash/files/build/out.o").isFile());
    EXPECT_TRUE(QFileInfo(parent).isDir());
}

TEST(TrashMover, ANameTooLongForTheTrashsRecordIsRefusedAtOnce)
{
    // Qt 6.4 would look for a free record name for ever.
    TemporaryFolder folder;
    const QString dataHome = folder.makeFolder("data");
    // 241 bytes, one more than the 240 the expected message names as the limit.
    const QString longName = QString(241, QLatin1Char('n'));
    const QString item = folder.write("project/" + longName + "/index.js", "x");
    // Opened to everyone so that only the name length can stop the unprivileged child.
    QFile::setPermissions(dataHome, QFile::Permissions(0x7777));
    QFile::setPermissions(folder.filePath("project"), QFile::Permissions(0x7777));
    UnprivilegedChild::openWayTo("/", item);

    const QString path = folder.filePath("project/" + longName);
    const auto outcome = UnprivilegedChild::run("trash-move", {dataHome, path});
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output.toStdString() << outcome.errorOutput.toStdString();
    // The whole message is fixed: it names the length found and the limit, and says the item was
    // left in place.
    EXPECT_EQ(outcome.output.trimmed(), "Could not move " + path + " to the Trash: its name is 241 bytes long, and the "
                                                                   "Trash takes names of at most 240 bytes; it was left in place")
        << outcome.output.toStdString();
    EXPECT_TRUE(QFileInfo(item).isFile());

    // One byte shorter goes, in this process too.
    const QString shorter = folder.makeFolder("project/" + QString(240, QLatin1Char('n')));
    // This time in the test's own process, with the Trash under the same data folder.
    const ScopedEnvironmentVariable variable("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const auto moved = TrashMover::moveToTrash(shorter);
    ASSERT_TRUE(moved) << moved.error().description().toStdString();
    EXPECT_FALSE(QFileInfo::exists(shorter));
}

TEST(TrashMover, ANameThatIsNotUtf8IsNamedAsTheProblem)
{
    TemporaryFolder folder;
    const QString dataHome = folder.makeFolder("data");
    const ScopedEnvironmentVariable variable("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QByteArray raw = QFile::encodeName(folder.makeFolder("project")) + "/caf\xe9-build";
    // Made through the raw bytes because a QString path cannot carry a byte that is not valid
    // UTF-8.
    ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
    const QString path = QFile::decodeName(raw);
    // Decoding replaced that byte, so this path no longer names the folder on disk exactly.
    ASSERT_TRUE(path.contains(QChar::ReplacementCharacter));

    const auto moved = TrashMover::moveToTrash(path);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().description(), "Could not move " + path + " to the Trash: its name is not valid UTF-8 text, "
                                                                      "so it cannot be named exactly; it was left in place");
    struct stat status {};
    // lstat on the raw bytes shows the real folder still exists.
    EXPECT_EQ(::lstat(raw.constData(), &status), 0);
    // The refusal comes before the Trash is touched: not even its files folder was created.
    EXPECT_FALSE(QFileInfo::exists(dataHome + "/Trash/files"));
}

// Build output beneath a worktree folder named "caf\xe9-wt", its path carried byte for byte: Qt
// would name "caf\xef\xbf\xbd-wt/build" instead, another folder that may well be there too.
TEST(TrashMover, APathCarryingBytesThatAreNotUtf8NeverMovesTheItemQtWouldNameInstead)
{
    TemporaryFolder folder;
    const QString dataHome = folder.makeFolder("data");
    const ScopedEnvironmentVariable variable("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QByteArray project = QFile::encodeName(folder.makeFolder("project"));
    const ByteNamedFiles::RemovedAtEnd removed(project + "/caf\xe9-wt");
    // Two sibling folders, each with a build folder inside, so a wrongly decoded path could name
    // the other one.
    for (const QByteArray& name : {QByteArray("caf\xe9-wt"), QByteArray("caf\xef\xbf\xbd-wt")}) {
        ASSERT_EQ(::mkdir((project + "/" + name).constData(), 0755), 0);
        ASSERT_EQ(::mkdir((project + "/" + name + "/build").constData(), 0755), 0);
    }
    // The path passed in carries the original bytes, per the comment above the test, unlike
    // QFile::decodeName in the previous test.
    const QString path = PathBytes::decode(project + "/caf\xe9-wt/build");

    const auto moved = TrashMover::moveToTrash(path);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().description(), "Could not move " + path + " to the Trash: its name is not valid UTF-8 text, "
                                                                      "so it cannot be named exactly; it was left in place");
    struct stat status {};
    // Both build folders are still there, so neither the named item nor its look-alike moved.
    EXPECT_EQ(::lstat((project + "/caf\xe9-wt/build").constData(), &status), 0);
    EXPECT_EQ(::lstat((project + "/caf\xef\xbf\xbd-wt/build").constData(), &status), 0);
    EXPECT_FALSE(QFileInfo::exists(dataHome + "/Trash/files"));
}

} // namespace
