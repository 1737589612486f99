/*
 * Checks SystemVolumeCapacityReader against the real file system. A snapshot for a folder must
 * describe the mount that QStorageInfo reports for that folder and carry the reader's clock time.
 * A path that does not exist must fail with the system's file-system error. The naming rule is
 * also tested as a plain static function.
 */
#include "Services/Storage/SystemVolumeCapacityReader.h"
#include "Shared/Foundation/StandardizedPath.h"
#include "Support/TemporaryFolder.h"

#include <QStorageInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <tuple>

namespace {

TEST(SystemVolumeCapacityReader, ReadsTheVolumeHoldingAFolder)
{
    TemporaryFolder folder;
    const QString nested = folder.makeFolder("deep/inside");
    // A manual clock gives measuredAt a fixed value to compare against.
    auto clock = std::make_shared<ManualClock>();
    SystemVolumeCapacityReader reader(clock);

    const auto snapshot = reader.snapshot(nested);
    ASSERT_TRUE(snapshot.has_value()) << snapshot.error().description().toStdString();
    // QStorageInfo on the same folder is the reference, so the expectations hold whichever volume
    // the temporary folder lands on.
    const QStorageInfo mount(nested);
    EXPECT_EQ(snapshot->totalCapacity, mount.bytesTotal());
    EXPECT_GT(snapshot->totalCapacity, 0);
    EXPECT_GE(snapshot->availableCapacity, 0);
    EXPECT_LE(snapshot->availableCapacity, snapshot->totalCapacity);
    EXPECT_EQ(snapshot->volumePath, mount.rootPath());
    EXPECT_TRUE(StandardizedPath::isSameOrDescendant(nested, snapshot->volumePath));
    // Named by its label, else by where it is mounted: never after the folder asked about.
    EXPECT_EQ(snapshot->volumeName, mount.name().isEmpty() ? mount.rootPath() : mount.name());
    EXPECT_NE(snapshot->volumeName, "inside");
    EXPECT_EQ(snapshot->measuredAt, clock->now());
}

TEST(SystemVolumeCapacityReader, NamesAVolumeByItsLabelElseItsMountPoint)
{
    // A label that is empty or only spaces falls back to the mount point; any other label wins,
    // even on the root mount.
    const std::tuple<QString, QString, QString> cases[] = {
        {"", "/", "/"},
        {"", "/home", "/home"},
        {"  ", "/home", "/home"},
        {"Data", "/mnt/data", "Data"},
        {"root", "/", "root"},
    };
    for (const auto& [label, mountPoint, name] : cases)
        EXPECT_EQ(SystemVolumeCapacityReader::volumeDisplayName(label, mountPoint), name) << label.toStdString();
}

TEST(SystemVolumeCapacityReader, MissingPathFailsWithTheSystemError)
{
    TemporaryFolder folder;
    // Built without a clock, unlike the first test; only the failure path is checked.
    SystemVolumeCapacityReader reader;
    const auto snapshot = reader.snapshot(folder.filePath("gone"));
    ASSERT_FALSE(snapshot.has_value());
    const PlatformError* error = snapshot.error().platformError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain, PlatformError::Domain::FileSystem);
    // ENOENT is the POSIX code for a missing file or directory, and the message must also name the
    // path.
    EXPECT_EQ(error->code, ENOENT);
    EXPECT_TRUE(error->message.contains(folder.filePath("gone"))) << error->message.toStdString();
}

} // namespace
