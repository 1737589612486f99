#include "ApplicationModel/ModelTesting.h"

#include "ApplicationModel/Areas/UnreadableFilesNotice.h"
#include "Persistence/WatchedFolderStore.h"
#include "Services/RecoveryVault/RecoveryVaultService.h"
#include "Shared/Foundation/Json.h"
#include "Support/FileContents.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>

// Files the program keeps that it could not read: the window says which, why and where each was
// set aside, and the Recovery Vault lists the copies its index no longer names.
class UnreadableFiles : public ModelTest {
protected:
    QString dataFile(const QString& relative) const { return QDir(doubles.dataDirectory()).filePath(relative); }
};

TEST_F(UnreadableFiles, TheWindowSaysWhichFileCouldNotBeReadAndWhereItWasSetAside)
{
    const QByteArray damaged = "{ \"folders\": [ truncated";
    const QString folders = dataFile(QString::fromLatin1(WatchedFolderStore::fileName));
    TemporaryFolder::writeAt(folders, damaged);
    TemporaryFolder::writeAt(dataFile(QString::fromLatin1(RecoveryVaultService::indexFileName)), "[{\"id\": \"trunc");
    const QUuid receiptID = QUuid::createUuid();
    const QString copy = TemporaryFolder::writeAt(dataFile("Recovery/" + Json::uuidString(receiptID) + "/config/.env"), "API_KEY=1\n");

    AppModel& model = makeModel();
    ASSERT_TRUE(await(model.start()));
    const auto messages = [&] { return model.unreadableFiles()->messages(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages().size() == 2; }, 20000)) << messages().join('\n').toStdString();
    const QString waiting = QStringLiteral("Could not read \u201c%1\u201d: ").arg(folders);
    const QStringList aboutFolders = messages().filter(waiting);
    ASSERT_EQ(aboutFolders.size(), 1);
    EXPECT_TRUE(aboutFolders[0].endsWith(
        QStringLiteral(". Tallowmere started without what it holds; it is set aside beside itself, never overwritten, before anything is saved there.")))
        << aboutFolders[0].toStdString();
    EXPECT_EQ(messages().filter(QString::fromLatin1(RecoveryVaultService::indexFileName)).size(), 1);

    // The copy the unreadable index named is listed, of unknown origin.
    ASSERT_EQ(model.vaultEntries().size(), 1);
    const RecoveryVaultEntry found = model.vaultEntries().front();
    EXPECT_EQ(found.repositoryName, QStringLiteral("Unknown origin"));
    EXPECT_EQ(found.relativePath, QStringLiteral("config/.env"));
    EXPECT_EQ(found.receiptID, receiptID);
    EXPECT_EQ(found.storedPath, copy);

    // The first save sets the file aside, and the window says where.
    ASSERT_TRUE(await(model.addWatchedFolder(doubles.homeFolder())));
    const QString aside = folders + QStringLiteral(".unreadable-") + doubles.clock->now().toUTC().toString("yyyyMMdd'T'HHmmss'Z'");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages().filter(aside).isEmpty(); }, 20000)) << messages().join('\n').toStdString();
    EXPECT_TRUE(messages().filter(aside).front().startsWith(waiting));
    EXPECT_TRUE(messages().filter(aside).front().endsWith(
        QStringLiteral(". Tallowmere started without what it holds and set it aside as \u201c%1\u201d.").arg(aside)));
    EXPECT_EQ(contents(aside), damaged);

    // The copy of unknown origin is deleted like any other.
    ASSERT_TRUE(await(model.removeVaultEntry(found)));
    EXPECT_TRUE(model.vaultEntries().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(copy));
}
