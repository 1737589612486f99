/*
 * Checks MountTable two ways: mountPoints against hand-written mount table text, and within
 * against a tmpfs and a bind mount made for the test. within lists the mounts at or beneath a
 * folder, relative to that folder, as an optional list.
 */
#include "Services/FileSystem/MountTable.h"
#include "Shared/Foundation/PathBytes.h"
#include "Support/ScopedMount.h"
#include "Support/TemporaryFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(MountTable, ReadsEachLinesMountPointWithTheKernelsEscapesDecoded)
{
    // The mount point is each line's fifth field. Three-digit octal escapes become their byte:
    // \040 a space, \011 a tab, \134 a backslash, \012 a line break. The cut-off \04 stays
    // literal. A too-short line and an empty line are dropped, and the unterminated last line is
    // still read.
    const QByteArray sample = "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                              "66 46 0:40 / /tmp/with\\040space\\011tab rw,relatime shared:5 - tmpfs tmpfs rw\n"
                              "67 46 8:1 /data /home/a\\134b\\012c rw master:1 - ext4 /dev/sda1 rw,errors=continue\n"
                              "68 46 8:2 / /media/caf\xe9 rw - vfat /dev/sdb1 rw\n"
                              "69 46 8:1 /x /cut\\04 rw - ext4 /dev/sda1 rw\n"
                              "too short\n"
                              "\n"
                              "70 46 0:41 / /last rw - tmpfs none rw";
    EXPECT_EQ(MountTable::mountPoints(sample),
              (QStringList{"/proc", "/tmp/with space\ttab", "/home/a\\b\nc", PathBytes::decode("/media/caf\xe9"), "/cut\\04",
                           "/last"}));
}

TEST(MountTable, AFolderWithoutMountsHasNone)
{
    TemporaryFolder folder;
    folder.write("a/b.txt", "plain\n");
    const auto within = MountTable::within(folder.path());
    ASSERT_TRUE(within.has_value());
    EXPECT_TRUE(within->isEmpty()) << within->join(", ").toStdString();
}

TEST(MountTable, NamesTheMountsAtAndBeneathAFolderRelativeToItAlsoThroughALink)
{
    TemporaryFolder folder;
    const QString top = folder.makeFolder("top");
    const QString point = folder.makeFolder("top/cache dir/tab\there");
    const QString elsewhere = folder.makeFolder("elsewhere");
    const QString bound = folder.makeFolder("top/bound");
    // The link leads to top, so the second within call must list the same names relative to the
    // link.
    ASSERT_TRUE(QFile::link(top, folder.filePath("link")));
    const ScopedMount tmpfs(ScopedMount::Kind::tmpfs, point);
    // Mounting needs privileges the run may lack, so the test skips rather than fails.
    if (!tmpfs.mounted())
        GTEST_SKIP() << tmpfs.skipReason();
    // A bind mount lies on the device of the folder it covers: only the table tells.
    const ScopedMount bind(ScopedMount::Kind::bind, bound, elsewhere);
    ASSERT_TRUE(bind.mounted());

    EXPECT_EQ(MountTable::within(top), (QStringList{"bound", "cache dir/tab\there"}));
    EXPECT_EQ(MountTable::within(folder.filePath("link")), (QStringList{"bound", "cache dir/tab\there"}));
    // A mount at the folder itself is named "." and the bind mount's source folder has no mount
    // beneath it.
    EXPECT_EQ(MountTable::within(point), QStringList{"."});
    EXPECT_EQ(MountTable::within(elsewhere), QStringList{});
}

} // namespace
