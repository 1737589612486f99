#include "Services/Cleanup/Interrupted/WorktreeEntryStates.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

// A name no text holds: a line feed inside and a byte that is no UTF-8.
const QByteArray oddName = QByteArray("odd\nname") + char(0xff);

// A small worktree: a file, a folder of build output, a link and an oddly named file.
void writeEntries(const TemporaryFolder& folder)
{
    folder.write("src/app.txt", "app\n");
    folder.write("build/out.o", "object\n");
    ASSERT_EQ(::symlink("src/app.txt", QFile::encodeName(folder.filePath("link")).constData()), 0);
    const int odd = ::open((QFile::encodeName(folder.path()) + '/' + oddName).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(odd, 0);
    ::close(odd);
}

struct EntryChange {
    const char* name;
    std::function<void(const TemporaryFolder&)> change;
    bool noneGone;
    // Paths that are not as noted; the others of `src/app.txt`, `build/out.o`, `link` are.
    QStringList changed;
    // The entries named as gone (a folder alone, not what was in it); the oddly named one aside.
    QStringList gone = {};
};

const EntryChange entryChanges[] = {
    {"nothing", [](const TemporaryFolder&) {}, true, {}},
    {"a file added in a folder", [](const TemporaryFolder& f) { f.write("build/new.o", "new\n"); }, true, {"build/new.o"}},
    {"a file edited", [](const TemporaryFolder& f) { f.write("src/app.txt", "app, edited\n"); }, true, {"src/app.txt"}},
    {"a file made private",
     [](const TemporaryFolder& f) { ::chmod(QFile::encodeName(f.filePath("src/app.txt")).constData(), 0600); }, true,
     {"src/app.txt"}},
    {"a file deleted", [](const TemporaryFolder& f) { QFile::remove(f.filePath("build/out.o")); }, false, {"build/out.o"}, {"build/out.o"}},
    {"the oddly named file deleted",
     [](const TemporaryFolder& f) { ::unlink((QFile::encodeName(f.path()) + '/' + oddName).constData()); }, false, {}},
    {"a folder replaced by a file of its name",
     [](const TemporaryFolder& f) {
         QDir(f.filePath("build")).removeRecursively();
         f.write("build", "a file now\n");
     },
     false, {"build", "build/out.o"}, {"build/"}},
    {"a folder renamed", [](const TemporaryFolder& f) { QDir().rename(f.filePath("src"), f.filePath("lib")); }, false,
     {"src/app.txt"}, {"src/"}},
    {"a link replaced by the file it led to",
     [](const TemporaryFolder& f) {
         QFile::remove(f.filePath("link"));
         f.write("link", "app\n");
     },
     false, {"link"}, {"link"}},
};

// Taken, kept and read back, the entries tell whether any is gone since and name those gone, and
// which paths changed.
TEST(WorktreeEntryStates, AnEntryGoneIsAllThatCountsAsGoneAndEveryChangeIsTold)
{
    for (const EntryChange& entryChange : entryChanges) {
        SCOPED_TRACE(entryChange.name);
        TemporaryFolder folder;
        ASSERT_NO_FATAL_FAILURE(writeEntries(folder));
        const auto taken = WorktreeEntryStates::take(folder.path());
        ASSERT_TRUE(taken);
        const auto kept = WorktreeEntryStates::decoded(taken->encoded());
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->digest(), taken->digest());

        entryChange.change(folder);
        const auto now = WorktreeEntryStates::take(folder.path());
        ASSERT_TRUE(now);
        EXPECT_EQ(kept->noneGoneFrom(*now), entryChange.noneGone);
        QStringList gone = kept->goneFrom(*now);
        gone.removeIf([](const QString& name) { return name.startsWith("odd"); });
        EXPECT_EQ(gone, entryChange.gone);
        EXPECT_EQ(kept->goneFrom(*now).isEmpty(), entryChange.noneGone);
        for (const QString path : {"src/app.txt", "build/out.o", "build/new.o", "build", "link"})
            EXPECT_EQ(kept->changedSince(folder.path(), path), entryChange.changed.contains(path)) << path.toStdString();
    }
}

TEST(WorktreeEntryStates, AFileThatHoldsNoKeptEntriesReadsAsNone)
{
    TemporaryFolder folder;
    ASSERT_NO_FATAL_FAILURE(writeEntries(folder));
    const QByteArray kept = WorktreeEntryStates::take(folder.path())->encoded();
    const QByteArray plain = qUncompress(kept);
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\0\0\0\x10not compressed", 18), qCompress(plain.left(plain.size() - 3)),
                                    qCompress(plain + "x"), qCompress("worktree entries 1\nf"), kept.left(kept.size() / 2)})
        EXPECT_FALSE(WorktreeEntryStates::decoded(bytes)) << bytes.toStdString();
    EXPECT_FALSE(WorktreeEntryStates::take(folder.filePath("missing")));
}

} // namespace
