#include "Services/RecoveryVault/PrivateFileCopy.h"
#include "Support/FileContents.h"
#include "Support/TemporaryFolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

namespace {

TEST(PrivateFileCopy, NeverReplacesWhatIsAlreadyThere)
{
    TemporaryFolder folder;
    const QString source = folder.write("source.txt", "new");
    const QString sourceFolder = folder.write("source-folder/inner.txt", "inner");
    const QString existing = folder.write("existing.txt", "the user's");
    const QString dangling = folder.filePath("dangling");
    ASSERT_TRUE(QFile::link(folder.filePath("nowhere"), dangling));
    const QString existingFolder = folder.makeFolder("existing-folder");

    for (const auto& [from, to] : {std::pair{source, existing}, {source, dangling}, {source, existingFolder},
                                   {QFileInfo(sourceFolder).absolutePath(), existingFolder}}) {
        const auto copied = PrivateFileCopy::copy(from, to);
        ASSERT_FALSE(copied) << to.toStdString();
        ASSERT_TRUE(copied.error().platformError());
        EXPECT_EQ(copied.error().platformError()->code, EEXIST);
    }
    EXPECT_EQ(contents(existing), "the user's");
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("nowhere")));
    EXPECT_TRUE(QDir(existingFolder).isEmpty());
}

TEST(PrivateFileCopy, FoldersKeepLinksAsLinksAndLeaveOutPipes)
{
    TemporaryFolder folder;
    folder.write("tree/file.txt", "file");
    ASSERT_TRUE(QFile::link("file.txt", folder.filePath("tree/link")));
    const QString pipe = folder.filePath("tree/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    ASSERT_TRUE(PrivateFileCopy::copy(folder.filePath("tree"), folder.filePath("copy")));
    EXPECT_EQ(contents(folder.filePath("copy/file.txt")), "file");
    EXPECT_EQ(QFile::symLinkTarget(folder.filePath("copy/link")), folder.filePath("copy/file.txt"));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("copy/pipe")));

    // A pipe given by itself is refused rather than read (which would block).
    const auto copied = PrivateFileCopy::copy(pipe, folder.filePath("pipe-copy"));
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().description(), "Could not copy " + pipe + ": it is not a file, folder or link.");
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("pipe-copy")));
}

} // namespace
