#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/RecoveryVault/RecoveryVaultService.h"
#include "Services/Storage/StaticVolumeCapacityReader.h"
#include "Shared/Formatting/ByteFormatting.h"
#include "Shared/Foundation/Json.h"
#include "Support/FileContents.h"
#include "Support/FileSizeLimit.h"
#include "Support/LogCapture.h"
#include "Support/TemporaryFolder.h"
#include "Support/UnprivilegedChild.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

constexpr qint64 limit = 8 * 1024 * 1024;
const QDateTime archivingTime(QDate(2026, 3, 14), QTime(10, 0), QTimeZone::utc());

IgnoredEntry ignored(const QString& relativePath, qint64 sizeBytes, IgnoredEntryClass classification = IgnoredEntryClass::unknown)
{
    return {
        .name = QFileInfo(relativePath).fileName(),
        .relativePath = relativePath,
        .sizeBytes = sizeBytes,
        .modifiedAt = archivingTime.addDays(-2),
        .classification = classification,
    };
}

// What a failure says, in a form a test can compare whole.
QString describe(const Failure& failure)
{
    if (const auto* vault = failure.as<TallowmereError::RecoveryVaultFailure>())
        return "vault: " + vault->message;
    if (const auto* restore = failure.as<TallowmereError::RecoveryVaultRestoreFailed>())
        return "not restored: " + restore->path + ": " + restore->reason;
    if (const auto* space = failure.as<TallowmereError::InsufficientTemporaryStorage>())
        return QStringLiteral("space: %1 of %2").arg(space->requiredBytes).arg(space->availableBytes);
    if (const auto* platform = failure.platformError(); platform && platform->domain == PlatformError::Domain::FileSystem)
        return "file system: " + platform->message;
    return "other: " + failure.description();
}

mode_t modeOf(const QString& path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

bool isLink(const QString& path) { return QFileInfo(path).isSymLink(); }

// The text of the link at `path`, as written; empty when it is no link.
QString storedLinkText(const QString& path)
{
    QByteArray text(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text.data(), size_t(text.size()));
    return length < 0 ? QString() : QFile::decodeName(text.left(length));
}

StorageSnapshot freeSpace(qint64 available)
{
    return {.volumePath = "/", .volumeName = "disk", .totalCapacity = available * 2, .availableCapacity = available, .measuredAt = archivingTime};
}

std::unique_ptr<RecoveryVaultService> vaultIn(const QString& applicationFolder, qint64 maximumFileBytes = limit)
{
    return std::make_unique<RecoveryVaultService>(maximumFileBytes, JsonFileStoreOptions{applicationFolder, std::make_shared<ManualClock>(archivingTime)},
                                                  std::make_shared<StaticVolumeCapacityReader>(freeSpace(Bytes::gibibytes(100))));
}

class RecoveryVaultTest : public ::testing::Test {
protected:
    QString applicationFolder() const { return m_folder.filePath("app"); }
    QString vaultFolder() const { return applicationFolder() + "/Recovery"; }
    QString indexFile() const { return applicationFolder() + "/recovery-vault.json"; }
    QString worktree() const { return m_folder.filePath("worktree"); }
    QString callFolder(const QUuid& receiptID) const { return vaultFolder() + "/" + Json::uuidString(receiptID); }
    QString writeSource(const QString& relative, const QByteArray& bytes) const { return m_folder.write("worktree/" + relative, bytes); }

    std::unique_ptr<RecoveryVaultService> makeVault(qint64 maximumFileBytes = limit) const
    {
        return std::make_unique<RecoveryVaultService>(maximumFileBytes, JsonFileStoreOptions{applicationFolder(), m_clock}, m_capacity);
    }
    Result<std::vector<RecoveryVaultEntry>> archive(RecoveryVaultService& vault, const QList<IgnoredEntry>& files,
                                                    const QUuid& receiptID = QUuid::createUuid(), int retentionDays = 90) const
    {
        return vault.archive(files, worktree(), "harbor", receiptID, retentionDays);
    }

    TemporaryFolder m_folder;
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(archivingTime);
    std::shared_ptr<StaticVolumeCapacityReader> m_capacity = std::make_shared<StaticVolumeCapacityReader>(freeSpace(Bytes::gibibytes(100)));
};

TEST_F(RecoveryVaultTest, ArchivingNothingTouchesNothing)
{
    auto vault = makeVault();
    const auto archived = archive(*vault, {});
    ASSERT_TRUE(archived) << describe(archived.error()).toStdString();
    EXPECT_TRUE(archived->empty());
    EXPECT_FALSE(QFileInfo::exists(applicationFolder()));
    EXPECT_TRUE(m_capacity->requestedPaths().isEmpty()) << "not even the free space is read";
}

TEST_F(RecoveryVaultTest, ArchiveCopiesEachFileUnderItsRelativePathAndIndexesIt)
{
    writeSource(".env", "API_KEY=secret\n");
    writeSource("config/local.json", "{\"debug\": true}\n");
    writeSource("notes/todo.md", "- ship it\n");
    writeSource("notes/drafts/idea.md", "an idea\n");
    const QUuid receiptID = QUuid::createUuid();
    auto vault = makeVault();

    const auto archived = archive(*vault,
                                  {ignored(".env", 15, IgnoredEntryClass::sensitive), ignored("config/local.json", 16),
                                   ignored("notes", 19, IgnoredEntryClass::rebuildable)},
                                  receiptID);
    ASSERT_TRUE(archived) << describe(archived.error()).toStdString();
    ASSERT_EQ(archived->size(), 3u);

    const QString folder = callFolder(receiptID);
    EXPECT_TRUE(folder.endsWith(receiptID.toString(QUuid::WithoutBraces).toUpper()));
    const auto& env = archived->at(0);
    EXPECT_EQ(env.schemaVersion, 1);
    EXPECT_FALSE(env.id.isNull());
    EXPECT_EQ(env.receiptID, receiptID);
    EXPECT_EQ(env.repositoryName, "harbor");
    EXPECT_EQ(env.originalWorktreePath, worktree());
    EXPECT_EQ(env.relativePath, ".env");
    EXPECT_EQ(env.storedPath, folder + "/.env");
    EXPECT_EQ(env.sizeBytes, 15);
    EXPECT_EQ(env.modifiedAt, archivingTime.addDays(-2));
    EXPECT_EQ(env.reason, "Ignored file that looks sensitive; never pushed to a remote.");
    EXPECT_EQ(env.archivedAt, archivingTime);
    EXPECT_EQ(env.expiresAt, RecoveryVaultEntry::expiry(archivingTime, 90));
    EXPECT_EQ(archived->at(1).storedPath, folder + "/config/local.json");
    EXPECT_EQ(archived->at(1).reason, "Local-only file selected during review.");
    EXPECT_EQ(archived->at(2).reason, "Local-only file selected during review.");
    EXPECT_NE(archived->at(0).id, archived->at(1).id);

    EXPECT_EQ(contents(folder + "/.env"), "API_KEY=secret\n");
    EXPECT_EQ(contents(folder + "/config/local.json"), "{\"debug\": true}\n");
    EXPECT_EQ(contents(folder + "/notes/drafts/idea.md"), "an idea\n");
    EXPECT_EQ(contents(worktree() + "/.env"), "API_KEY=secret\n") << "the worktree keeps its files";

    EXPECT_EQ(vault->entries(), *archived);
    EXPECT_EQ(makeVault()->entries(), *archived) << "the index is on disk";
    EXPECT_TRUE(contents(indexFile()).startsWith("[\n    {\n        \"archivedAt\": \"2026-03-14T10:00:00Z\",\n"));

    // A later call appends after the earlier entries.
    writeSource("later.txt", "later");
    const auto second = archive(*vault, {ignored("later.txt", 5)});
    ASSERT_TRUE(second);
    auto expected = *archived;
    expected.push_back(second->front());
    EXPECT_EQ(makeVault()->entries(), expected);
}

TEST_F(RecoveryVaultTest, CopiesAndFoldersArePrivateToTheOwner)
{
    const QString source = writeSource("secrets/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    writeSource("secrets/public/readme.txt", "shared");
    writeSource("settings.local", "x");
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QUuid receiptID = QUuid::createUuid();
    auto vault = makeVault();
    ASSERT_TRUE(archive(*vault, {ignored("secrets", 40, IgnoredEntryClass::sensitive), ignored("settings.local", 1)}, receiptID));

    const QString folder = callFolder(receiptID);
    for (const QString& path : {vaultFolder(), folder, folder + "/secrets", folder + "/secrets/public"})
        EXPECT_EQ(modeOf(path), 0700u) << path.toStdString();
    for (const QString& path : {folder + "/secrets/id_ed25519", folder + "/secrets/public/readme.txt", folder + "/settings.local"})
        EXPECT_EQ(modeOf(path), 0600u) << path.toStdString();
    EXPECT_EQ(QFileInfo(folder + "/settings.local").lastModified(), QFileInfo(worktree() + "/settings.local").lastModified())
        << "the copy keeps its modification date";
}

TEST_F(RecoveryVaultTest, RetentionGivesACalendarExpiryOrNone)
{
    writeSource("a.txt", "a");
    auto vault = makeVault();
    const auto kept = archive(*vault, {ignored("a.txt", 1)}, QUuid::createUuid(), 90);
    const auto unlimited = archive(*vault, {ignored("a.txt", 1)}, QUuid::createUuid(), 0);
    ASSERT_TRUE(kept && unlimited);
    EXPECT_EQ(kept->front().expiresAt, archivingTime.toLocalTime().addDays(90).toUTC());
    EXPECT_EQ(unlimited->front().expiresAt, std::nullopt);
    const QByteArray index = contents(indexFile());
    EXPECT_EQ(index.count("\"expiresAt\""), 1) << "an entry without expiry has no key";

    // Millions of days (a hand-edited setting) end past any year the index can write: such a copy
    // is kept without an end, and the index stays readable for every later copy.
    const auto ages = archive(*vault, {ignored("a.txt", 1)}, QUuid::createUuid(), 5'000'000);
    ASSERT_TRUE(ages);
    EXPECT_EQ(ages->front().expiresAt, std::nullopt);
    ASSERT_TRUE(archive(*vault, {ignored("a.txt", 1)}, QUuid::createUuid(), 90));
    EXPECT_EQ(makeVault()->entries().size(), 4u);
}

TEST_F(RecoveryVaultTest, ArchivingNeedsTwiceItsSizeFree)
{
    writeSource("present.bin", "p");
    constexpr qint64 megabyte = 1'000'000;
    // The size of a file that is gone counts too: the check comes before anything is looked at.
    const struct {
        const char* situation;
        Result<StorageSnapshot> capacity;
        qint64 presentBytes;
        qint64 missingBytes;
        bool archives;
    } cases[] = {
        {"600 MB with 1.2 GB free", freeSpace(1'200 * megabyte), 400 * megabyte, 200 * megabyte, false},
        {"600 MB with 1.3 GB free", freeSpace(1'300 * megabyte), 400 * megabyte, 200 * megabyte, true},
        {"one byte less than twice free", freeSpace(2'999'999), 1'000'000, 500'000, false},
        {"exactly twice free", freeSpace(3'000'000), 1'000'000, 500'000, false},
        {"one byte more than twice free", freeSpace(3'000'001), 1'000'000, 500'000, true},
        {"the free space cannot be read", Unexpected(PlatformError::fileSystem("statvfs failed")), 400 * megabyte, 200 * megabyte, true},
        {"the volume reports nothing free", freeSpace(0), 400 * megabyte, 200 * megabyte, true},
    };
    for (const auto& c : cases) {
        TemporaryFolder scratch;
        m_capacity->setResult(c.capacity);
        RecoveryVaultService vault(Bytes::gibibytes(1), JsonFileStoreOptions{scratch.filePath("app"), m_clock}, m_capacity);
        const auto archived = vault.archive({ignored("present.bin", c.presentBytes), ignored("gone.bin", c.missingBytes)},
                                            worktree(), "harbor", QUuid::createUuid(), 90);
        EXPECT_EQ(archived.has_value(), c.archives) << c.situation;
        if (c.archives) {
            EXPECT_EQ(archived->size(), 1u) << c.situation;
            continue;
        }
        const qint64 required = 2 * (c.presentBytes + c.missingBytes);
        EXPECT_EQ(archived.error(), Failure(TallowmereError::insufficientTemporaryStorage(required, c.capacity->availableCapacity)))
            << c.situation;
        EXPECT_FALSE(QFileInfo::exists(scratch.filePath("app"))) << c.situation << ": nothing is created";
    }
}

TEST_F(RecoveryVaultTest, FreeSpaceIsReadOnTheApplicationFoldersVolume)
{
    writeSource("a.txt", "a");
    auto vault = makeVault();
    ASSERT_TRUE(archive(*vault, {ignored("a.txt", 1)}));
    ASSERT_TRUE(archive(*vault, {ignored("a.txt", 1)}));
    EXPECT_EQ(m_capacity->requestedPaths(), (QStringList{m_folder.path(), applicationFolder()}))
        << "before the folder exists, its closest existing parent";
}

TEST_F(RecoveryVaultTest, AFileOverTheLimitStopsTheCallAfterTheEarlierCopies)
{
    writeSource("small.txt", "small");
    writeSource("exact.bin", "exact");
    writeSource("big.bin", "big");
    writeSource("after.txt", "after");
    const QUuid receiptID = QUuid::createUuid();
    auto vault = makeVault(1000);

    const auto archived = archive(*vault, {ignored("small.txt", 5), ignored("exact.bin", 1000), ignored("big.bin", 1001), ignored("after.txt", 5)},
                                  receiptID);
    ASSERT_FALSE(archived);
    EXPECT_EQ(describe(archived.error()), "vault: big.bin is " + ByteFormatting::string(1001) + "; review it manually.");
    EXPECT_EQ(archived.error().description(),
              "The Recovery Vault could not store the files. big.bin is " + ByteFormatting::string(1001) + "; review it manually.");
    EXPECT_TRUE(QFileInfo::exists(callFolder(receiptID) + "/small.txt"));
    EXPECT_TRUE(QFileInfo::exists(callFolder(receiptID) + "/exact.bin")) << "exactly the limit passes";
    EXPECT_FALSE(QFileInfo::exists(callFolder(receiptID) + "/big.bin"));
    EXPECT_FALSE(QFileInfo::exists(callFolder(receiptID) + "/after.txt"));
    EXPECT_TRUE(vault->entries().empty());
    EXPECT_FALSE(QFileInfo::exists(indexFile()));

    // The limit is checked before existence: a missing file over the limit fails too, and leaves
    // no empty folder behind; nor does a call that finds none of its files.
    const QUuid refused = QUuid::createUuid();
    const auto missing = archive(*vault, {ignored("vanished.bin", 1001), ignored("nested/gone.txt", 1)}, refused);
    ASSERT_FALSE(missing);
    EXPECT_EQ(describe(missing.error()), "vault: vanished.bin is " + ByteFormatting::string(1001) + "; review it manually.");
    EXPECT_FALSE(QFileInfo::exists(callFolder(refused)));
    const QUuid nothingFound = QUuid::createUuid();
    const auto none = archive(*vault, {ignored("nested/gone.txt", 1)}, nothingFound);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(QFileInfo::exists(callFolder(nothingFound)));
    EXPECT_EQ(QDir(vaultFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{Json::uuidString(receiptID)});
}

TEST_F(RecoveryVaultTest, FilesThatAreGoneAreLeftOut)
{
    writeSource("kept.txt", "kept");
    auto vault = makeVault();
    const auto archived = archive(*vault, {ignored("gone.txt", 3), ignored("kept.txt", 4), ignored("gone/deeper.txt", 1)});
    ASSERT_TRUE(archived) << describe(archived.error()).toStdString();
    ASSERT_EQ(archived->size(), 1u);
    EXPECT_EQ(archived->front().relativePath, "kept.txt");
    EXPECT_EQ(vault->entries(), *archived);

    const auto nothing = archive(*vault, {ignored("gone.txt", 3)});
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());
    EXPECT_EQ(vault->entries().size(), 1u);
}

TEST_F(RecoveryVaultTest, NothingIsArchivedFromOutsideTheWorktree)
{
    const QString outsideFile = m_folder.write("outside/id_rsa", "someone else's key");
    const QString outsideFolder = m_folder.filePath("outside");
    writeSource("inside.txt", "inside");
    QDir().mkpath(worktree());
    ASSERT_TRUE(QFile::link(outsideFolder, worktree() + "/folder-link"));

    const struct { QString relativePath; QString name; } refused[] = {
        {"../outside/id_rsa", "id_rsa"},
        {"inside.txt/../../outside/id_rsa", "id_rsa"},
        {"config/../inside.txt", "inside.txt"},
        {outsideFile, "id_rsa"},
        {"", ""},
        {".", "."},
        // A file reached through a linked folder lies outside.
        {"folder-link/id_rsa", "id_rsa"},
    };
    auto vault = makeVault();
    for (const auto& c : refused) {
        const QUuid receiptID = QUuid::createUuid();
        IgnoredEntry file = ignored(c.relativePath, 20, IgnoredEntryClass::sensitive);
        file.name = c.name;
        const auto archived = archive(*vault, {file}, receiptID);
        ASSERT_FALSE(archived) << c.relativePath.toStdString();
        EXPECT_EQ(describe(archived.error()), "vault: " + c.name + " lies outside the worktree; review it manually.") << c.relativePath.toStdString();
        EXPECT_TRUE(QDir(callFolder(receiptID)).isEmpty()) << c.relativePath.toStdString();
    }
    EXPECT_TRUE(vault->entries().empty());
    EXPECT_EQ(contents(outsideFile), "someone else's key");
}

// A link that leads out of the worktree (a ".env" linked from the main checkout), or to nothing, is
// the user's file as a link: the vault keeps the link, names its target, never reads or changes what
// it points to, and a restore makes the same link.
TEST_F(RecoveryVaultTest, LinksLeadingOutOfTheWorktreeAreKeptAsLinks)
{
    const QString outsideFile = m_folder.write("outside/.env", "someone else's key");
    // `restored`: the restored link's text where it differs: the worktree's own folder is a place
    // within it, which a restored link keeps relative to itself.
    const struct { QString link; QString target; QString restored = {}; } links[] = {
        {".env", "../outside/.env"},
        {"key-link", outsideFile},
        {"folder-link", m_folder.filePath("outside")},
        {"self-link", worktree(), "."},
        {"parent-link", ".."},
        {"dangling", m_folder.filePath("nowhere")},
        {"config/.env.local", "../../outside/.env"},
    };
    QList<IgnoredEntry> files;
    for (const auto& l : links) {
        QDir().mkpath(QFileInfo(worktree() + "/" + l.link).absolutePath());
        ASSERT_TRUE(::symlink(QFile::encodeName(l.target).constData(), QFile::encodeName(worktree() + "/" + l.link).constData()) == 0);
        files.append(ignored(l.link, 4096, IgnoredEntryClass::sensitive));
    }
    const QDateTime outsideModified = QFileInfo(outsideFile).lastModified();
    const QUuid receiptID = QUuid::createUuid();
    auto vault = makeVault();

    const auto archived = archive(*vault, files, receiptID);
    ASSERT_TRUE(archived) << describe(archived.error()).toStdString();
    ASSERT_EQ(archived->size(), std::size(links));
    EXPECT_EQ(vault->entries(), *archived);
    for (qsizetype i = 0; i < qsizetype(std::size(links)); ++i) {
        const RecoveryVaultEntry& entry = archived->at(size_t(i));
        SCOPED_TRACE(entry.relativePath.toStdString());
        EXPECT_EQ(entry.relativePath, links[i].link);
        EXPECT_EQ(entry.storedPath, callFolder(receiptID) + "/" + links[i].link);
        EXPECT_EQ(entry.linkTarget, links[i].target);
        EXPECT_EQ(storedLinkText(entry.storedPath), links[i].target);
        EXPECT_EQ(entry.sizeBytes, 0);
        EXPECT_FALSE(entry.mode.has_value()) << "the target's permissions are not the link's";
        EXPECT_EQ(entry.reason, "Ignored file that looks sensitive; never pushed to a remote. The vault keeps the link to "
                                    + links[i].target + ", not what it points to.");

        const QString restored = m_folder.filePath("restored/" + links[i].link);
        ASSERT_TRUE(vault->restore(entry, restored));
        EXPECT_EQ(storedLinkText(restored), links[i].restored.isEmpty() ? links[i].target : links[i].restored);
    }
    EXPECT_EQ(contents(outsideFile), "someone else's key");
    EXPECT_EQ(QFileInfo(outsideFile).lastModified(), outsideModified);
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath("nowhere")));

    // The index keeps the target; an entry written without it reads as before.
    const auto reread = recoveryVaultEntryFromJson(toJson(archived->front()));
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, archived->front());
    QJsonObject older = toJson(archived->front());
    older.remove("linkTarget");
    ASSERT_TRUE(recoveryVaultEntryFromJson(older));
    EXPECT_FALSE(recoveryVaultEntryFromJson(older)->linkTarget.has_value());
}

// A link that leads to a file or folder of the worktree is kept as the link too, never what it
// points to (that is a file of the worktree the run handles on its own): a folder it leads to is
// not copied whole, past the vault's limit, under the link's name.
TEST_F(RecoveryVaultTest, LinksInsideTheWorktreeAreKeptAsLinks)
{
    writeSource("config/.env.local", "TOKEN=1");
    writeSource("config/secrets/db.key", QByteArray(4096, 'k'));
    writeSource("tools/run.sh", "echo hi");
    const QString outside = m_folder.write("outside/secret", "not ours");
    ASSERT_TRUE(QFile::link("config/.env.local", worktree() + "/.env"));
    ASSERT_TRUE(QFile::link("config/secrets", worktree() + "/.secrets"));
    ASSERT_TRUE(QFile::link(outside, worktree() + "/tools/escape"));
    const QUuid receiptID = QUuid::createUuid();
    // The folder the link leads to holds more than the vault takes of one file.
    auto vault = makeVault(1024);
    IgnoredEntry tools = ignored("tools", 10);
    tools.isDirectory = true;

    const auto archived = archive(*vault, {ignored(".env", 7, IgnoredEntryClass::sensitive), ignored(".secrets", 14, IgnoredEntryClass::sensitive), tools},
                                  receiptID);
    ASSERT_TRUE(archived) << describe(archived.error()).toStdString();
    ASSERT_EQ(archived->size(), 4u);
    const struct { QString relativePath; QString text; } links[] = {
        {".env", "config/.env.local"},
        {".secrets", "config/secrets"},
        {"tools/escape", outside},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.relativePath.toStdString());
        const auto entry = std::ranges::find(*archived, l.relativePath, &RecoveryVaultEntry::relativePath);
        ASSERT_NE(entry, archived->cend());
        EXPECT_TRUE(isLink(entry->storedPath));
        EXPECT_EQ(storedLinkText(entry->storedPath), l.text);
        EXPECT_EQ(entry->linkTarget, l.text);
        EXPECT_EQ(entry->sizeBytes, 0);
        EXPECT_FALSE(entry->mode.has_value());
        EXPECT_TRUE(entry->reason.endsWith(" The vault keeps the link to " + l.text + ", not what it points to.")) << entry->reason.toStdString();
    }
    EXPECT_EQ(contents(callFolder(receiptID) + "/tools/run.sh"), "echo hi");
    // Nothing the links lead to was copied.
    EXPECT_FALSE(QFileInfo::exists(callFolder(receiptID) + "/config"));
    EXPECT_EQ(contents(outside), "not ours");
}

// A kept link is restored as a link that leads where it led: with its own text wherever that text
// still leads there (its own folder, or one as deep beside it), else with the whole path of where it
// led, which a user can move anywhere. An absolute link keeps its text; a relative one of unknown
// origin keeps it too, and says it may lead elsewhere. Nothing there now is said as well.
TEST_F(RecoveryVaultTest, ARestoredLinkLeadsWhereItLed)
{
    const QString appEnv = m_folder.write("app/.env", "TOKEN=main\n");
    writeSource("config/secrets/db.key", "key");
    QDir().mkpath(worktree() + "/config");
    ASSERT_TRUE(QFile::link("../app/.env", worktree() + "/.env"));
    ASSERT_TRUE(QFile::link("../../app/.env", worktree() + "/config/.env.local"));
    ASSERT_TRUE(QFile::link(appEnv, worktree() + "/.env.absolute"));
    ASSERT_TRUE(QFile::link("config/secrets", worktree() + "/.secrets"));
    auto vault = makeVault();
    const auto archived = archive(*vault, {ignored(".env", 0, IgnoredEntryClass::sensitive), ignored("config/.env.local", 0, IgnoredEntryClass::sensitive),
                                           ignored(".env.absolute", 0, IgnoredEntryClass::sensitive), ignored(".secrets", 0, IgnoredEntryClass::sensitive)});
    ASSERT_TRUE(archived) << describe(archived.error()).toStdString();
    ASSERT_EQ(archived->size(), 4u);
    RecoveryVaultEntry unknownOrigin = archived->at(0);
    unknownOrigin.originalWorktreePath.clear();
    // Written before entries named a link's text: the stored copy is the link all the same.
    RecoveryVaultEntry older = archived->at(0);
    older.linkTarget.reset();

    struct Case {
        const char* name;
        RecoveryVaultEntry entry;
        QString to;
        // The restored link's text; empty: the kept one.
        QString text;
        // What it leads to once restored; empty: nothing is there.
        QString leadsTo;
        QString sentenceEnd;
    };
    const QString elsewhere = m_folder.filePath("home/user/.env");
    const QString besideIt = m_folder.filePath("home/user/config/secrets");
    const QList<Case> cases{
        {"relative, into its own folder", archived->at(0), worktree() + "/.env.restored", QString(), appEnv,
         " as a link to ../app/.env."},
        {"relative, into a folder as deep beside it", archived->at(0), m_folder.filePath("other/.env"), QString(), appEnv,
         " as a link to ../app/.env."},
        {"relative, into another folder", archived->at(0), elsewhere, appEnv, appEnv,
         " as a link to " + appEnv + ", where it led from the worktree (its text there was ../app/.env)."},
        {"relative from a subfolder, into another folder", archived->at(1), m_folder.filePath("home/.env.local"), appEnv, appEnv,
         " as a link to " + appEnv + ", where it led from the worktree (its text there was ../../app/.env)."},
        {"absolute, into another folder", archived->at(2), m_folder.filePath("home/user/.env.absolute"), QString(), appEnv,
         " as a link to " + appEnv + "."},
        {"to a folder within its worktree, into another folder", archived->at(3), m_folder.filePath("home/user/.secrets"), QString(),
         QString(), " as a link to config/secrets, which leads to " + besideIt + ", as it led within its worktree. Nothing is at "
                        + besideIt + " now."},
        {"relative, of an entry written before links' text was recorded", older, m_folder.filePath("home/older/.env"), appEnv, appEnv,
         " as a link to " + appEnv + ", where it led from the worktree (its text there was ../app/.env)."},
        {"relative, of unknown origin", unknownOrigin, m_folder.filePath("home/user/unknown/.env"), QString(), QString(),
         " as a link to ../app/.env. Where it led before is not known, so from there it may lead somewhere else. Nothing is at "
             + m_folder.filePath("home/user/app/.env") + " now."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.leadsTo.isEmpty())
            QDir(worktree() + "/config/secrets").removeRecursively();
        const QString kept = storedLinkText(c.entry.storedPath);
        const auto restored = vault->restore(c.entry, c.to);
        ASSERT_TRUE(restored) << describe(restored.error()).toStdString();
        const QString text = c.text.isEmpty() ? kept : c.text;
        EXPECT_EQ(storedLinkText(c.to), text);
        EXPECT_EQ(restored->linkText, text);
        if (c.leadsTo.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.to));
        } else {
            EXPECT_EQ(QFileInfo(c.to).canonicalFilePath(), QFileInfo(c.leadsTo).canonicalFilePath());
        }
        EXPECT_EQ(restored->sentence(c.entry.relativePath, c.to), c.entry.relativePath + " was restored to " + c.to + c.sentenceEnd);
        EXPECT_EQ(storedLinkText(c.entry.storedPath), kept) << "the vault's link stays as kept";
    }
    EXPECT_EQ(contents(appEnv), "TOKEN=main\n");

    // A file is copied, and said so.
    writeSource("notes.md", "draft");
    const auto file = archive(*vault, {ignored("notes.md", 5)});
    ASSERT_TRUE(file);
    const QString copy = m_folder.filePath("home/notes.md");
    const auto copied = vault->restore(file->front(), copy);
    ASSERT_TRUE(copied);
    EXPECT_FALSE(copied->linkText.has_value());
    EXPECT_EQ(copied->sentence("notes.md", copy), "notes.md was copied to " + copy + ".");
}

TEST_F(RecoveryVaultTest, ALinkPlantedInTheVaultCannotRedirectACopy)
{
    writeSource("config/local.json", "{}");
    const QString elsewhere = m_folder.makeFolder("elsewhere");
    const QUuid receiptID = QUuid::createUuid();
    auto vault = makeVault();

    // The call's folder itself, or a folder inside it, is a link to somewhere else.
    QDir().mkpath(vaultFolder());
    ASSERT_TRUE(QFile::link(elsewhere, callFolder(receiptID)));
    const auto redirected = archive(*vault, {ignored("config/local.json", 2)}, receiptID);
    ASSERT_FALSE(redirected);
    EXPECT_TRUE(describe(redirected.error()).startsWith("file system: Could not create the folder " + callFolder(receiptID) + ": "))
        << describe(redirected.error()).toStdString();

    const QUuid second = QUuid::createUuid();
    QDir().mkpath(callFolder(second));
    ASSERT_TRUE(QFile::link(elsewhere, callFolder(second) + "/config"));
    const auto nested = archive(*vault, {ignored("config/local.json", 2)}, second);
    ASSERT_FALSE(nested);
    EXPECT_TRUE(describe(nested.error()).startsWith("file system: Could not create the folder " + callFolder(second) + "/config: "))
        << describe(nested.error()).toStdString();

    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_TRUE(vault->entries().empty());
}

TEST_F(RecoveryVaultTest, AnEarlierCopyAtTheSamePlaceIsReplaced)
{
    writeSource(".env", "new");
    writeSource("cache", "a file now");
    const QUuid receiptID = QUuid::createUuid();
    m_folder.write("app/Recovery/" + Json::uuidString(receiptID) + "/.env", "old");
    m_folder.write("app/Recovery/" + Json::uuidString(receiptID) + "/cache/was-a-folder", "old");
    const QString outside = m_folder.write("outside.txt", "keep me");
    ASSERT_TRUE(QFile::link(outside, callFolder(receiptID) + "/linked"));
    writeSource("linked", "mine");

    auto vault = makeVault();
    ASSERT_TRUE(archive(*vault, {ignored(".env", 3), ignored("cache", 10), ignored("linked", 4)}, receiptID));
    EXPECT_EQ(contents(callFolder(receiptID) + "/.env"), "new");
    EXPECT_EQ(contents(callFolder(receiptID) + "/cache"), "a file now");
    EXPECT_EQ(contents(callFolder(receiptID) + "/linked"), "mine");
    EXPECT_FALSE(isLink(callFolder(receiptID) + "/linked"));
    EXPECT_EQ(contents(outside), "keep me") << "replacing a link never writes through it";
}

TEST_F(RecoveryVaultTest, AFailedIndexWriteFailsTheCallAndKeepsTheCopies)
{
    writeSource("a.txt", "a");
    const QUuid receiptID = QUuid::createUuid();
    auto vault = makeVault();
    Result<std::vector<RecoveryVaultEntry>> archived;
    {
        FileSizeLimit sizeLimit(64); // the copy fits, the index does not
        archived = archive(*vault, {ignored("a.txt", 1)}, receiptID);
    }
    ASSERT_FALSE(archived);
    EXPECT_TRUE(describe(archived.error()).startsWith("file system: ")) << describe(archived.error()).toStdString();
    EXPECT_EQ(contents(callFolder(receiptID) + "/a.txt"), "a");
    EXPECT_TRUE(vault->entries().empty());
    EXPECT_TRUE(makeVault()->entries().empty());
}

TEST_F(RecoveryVaultTest, AnUnreadableIndexIsSetAsideNotOverwritten)
{
    const QByteArray damaged = "[{\"id\": \"truncated";
    m_folder.write("app/recovery-vault.json", damaged);
    writeSource("a.txt", "a");
    LogCapture log("com.tallowmere.app.persistence");
    auto vault = makeVault();
    EXPECT_TRUE(vault->entries().empty());
    ASSERT_EQ(log.messages(QtCriticalMsg).size(), 1);
    EXPECT_TRUE(log.messages(QtCriticalMsg).front().startsWith("Failed to decode recovery-vault.json: "));

    const auto archived = archive(*vault, {ignored("a.txt", 1)});
    ASSERT_TRUE(archived);
    EXPECT_EQ(contents(indexFile() + ".unreadable-20260314T100000Z"), damaged);
    EXPECT_EQ(makeVault()->entries(), *archived);
}

TEST_F(RecoveryVaultTest, CopiesTheIndexDoesNotNameAreListedAsOfUnknownOriginAndCanBeRestoredOrDeleted)
{
    writeSource(".env", "API_KEY=secret\n");
    writeSource("notes/todo.md", "- ship it\n");
    const QUuid receiptID = QUuid::createUuid();
    auto vault = makeVault();
    const auto archived = archive(*vault, {ignored(".env", 15, IgnoredEntryClass::sensitive), ignored("notes", 10)}, receiptID);
    ASSERT_TRUE(archived);
    ASSERT_EQ(archived->size(), 2u);
    EXPECT_EQ(vault->entriesAndUnindexedCopies(), *archived) << "indexed copies are listed once";

    // The index is damaged, and a copy lies loose in the vault folder.
    const QByteArray damaged = "[{\"id\": \"truncated";
    m_folder.write("app/recovery-vault.json", damaged);
    const QString loose = m_folder.write("app/Recovery/stray.bin", "xyz");
    auto reread = makeVault();
    EXPECT_TRUE(reread->entries().empty());
    const std::vector<RecoveryVaultEntry> listed = reread->entriesAndUnindexedCopies();
    ASSERT_EQ(listed.size(), 3u);
    const auto modified = [](const QString& path) { return QFileInfo(path).lastModified().toUTC(); };
    const RecoveryVaultEntry& env = listed[0];
    EXPECT_FALSE(env.id.isNull());
    EXPECT_NE(env.id, archived->at(0).id);
    EXPECT_EQ(env.receiptID, receiptID);
    EXPECT_EQ(env.repositoryName, "Unknown origin");
    EXPECT_EQ(env.originalWorktreePath, "");
    EXPECT_EQ(env.relativePath, ".env");
    EXPECT_EQ(env.storedPath, archived->at(0).storedPath);
    EXPECT_EQ(env.sizeBytes, 15);
    EXPECT_EQ(env.modifiedAt, modified(env.storedPath));
    EXPECT_EQ(env.archivedAt, modified(env.storedPath));
    EXPECT_EQ(env.reason, "Found in the Recovery Vault folder but not in its index, so where it came from is not known.");
    EXPECT_EQ(env.expiresAt, std::nullopt) << "what is of unknown origin never expires";
    EXPECT_EQ(env.mode, std::nullopt);
    EXPECT_EQ(listed[1].relativePath, "notes/todo.md");
    EXPECT_EQ(listed[1].receiptID, receiptID);
    EXPECT_EQ(listed[2].relativePath, "stray.bin");
    EXPECT_TRUE(listed[2].receiptID.isNull()) << "not in a run's folder";
    EXPECT_EQ(listed[2].storedPath, loose);
    EXPECT_EQ(makeVault()->entriesAndUnindexedCopies(), listed) << "the same identifiers in every listing";

    // Restored like any other, as a private file (no permissions were recorded).
    const QString restored = m_folder.filePath("restored/.env");
    ASSERT_TRUE(reread->restore(env, restored));
    EXPECT_EQ(contents(restored), "API_KEY=secret\n");
    EXPECT_EQ(modeOf(restored), mode_t(0600));
    // Deleted like any other; the unreadable index is set aside, never overwritten.
    ASSERT_TRUE(reread->remove(listed[1]));
    EXPECT_FALSE(QFileInfo::exists(listed[1].storedPath));
    EXPECT_EQ(contents(indexFile() + ".unreadable-20260314T100000Z"), damaged);
    EXPECT_EQ(makeVault()->entriesAndUnindexedCopies(), (std::vector{listed[0], listed[2]}));
}

TEST_F(RecoveryVaultTest, RemoveDeletesTheCopyAndDropsOnlyThatEntry)
{
    writeSource("a.txt", "a");
    writeSource("folder/b.txt", "b");
    writeSource("c.txt", "c");
    auto vault = makeVault();
    const auto archived = archive(*vault, {ignored("a.txt", 1), ignored("folder", 1), ignored("c.txt", 1)});
    ASSERT_TRUE(archived);
    const auto folderEntry = archived->at(1);

    ASSERT_TRUE(vault->remove(folderEntry)) << "a folder goes with its content";
    EXPECT_FALSE(QFileInfo::exists(folderEntry.storedPath));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(folderEntry.storedPath).absolutePath())) << "the call's folder stays";
    EXPECT_EQ(makeVault()->entries(), (std::vector{archived->at(0), archived->at(2)}));

    // A copy that is already gone is no obstacle.
    QFile::remove(archived->at(0).storedPath);
    ASSERT_TRUE(vault->remove(archived->at(0)));
    EXPECT_EQ(makeVault()->entries(), std::vector{archived->at(2)});
    // Nor is an entry that is not indexed.
    ASSERT_TRUE(vault->remove(archived->at(0)));
    EXPECT_EQ(vault->entries(), std::vector{archived->at(2)});
}

// Files given so that two entries would hold one copy (a file given twice, a folder and a file
// beneath it in either order, a folder given as a file and a file beneath it) are each kept once,
// with the first entry given; the free-space check counts them once; and after any one entry is
// deleted every other entry still restores.
TEST_F(RecoveryVaultTest, EachFileOfACallIsKeptOnceAndDeletingOneEntryLeavesTheOthers)
{
    const QMap<QString, QByteArray> files{{".env", "TOKEN=1\n"},
                                          {"data/creds/.env", "DATABASE_PASSWORD=hunter2\n"},
                                          {"data/creds/token.txt", "ghp_token\n"},
                                          {"whole/a.txt", "a\n"}};
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeSource(it.key(), it.value());
    IgnoredEntry creds = ignored("data/creds", 2, IgnoredEntryClass::sensitive);
    creds.isDirectory = true;
    creds.linkedFrom = ".secrets";
    IgnoredEntry creds2 = creds;
    creds2.relativePath = "data/./creds/";
    auto vault = makeVault();

    const auto archived = archive(*vault, {ignored("data/creds/.env", 26, IgnoredEntryClass::sensitive), creds, ignored(".env", 8),
                                           ignored(".env", 8), ignored("whole/a.txt", 2), ignored("whole", 2), creds2});
    ASSERT_TRUE(archived) << describe(archived.error()).toStdString();
    QStringList kept;
    QSet<QString> stored;
    for (const RecoveryVaultEntry& entry : *archived) {
        kept.append(entry.relativePath);
        stored.insert(entry.storedPath);
    }
    EXPECT_EQ(kept, (QStringList{"data/creds/.env", "data/creds/token.txt", ".env", "whole"}));
    EXPECT_EQ(stored.size(), archived->size());
    EXPECT_EQ(archived->at(0).reason, "Ignored file that looks sensitive; never pushed to a remote.") << "the first entry given";
    EXPECT_TRUE(archived->at(1).reason.contains("the link .secrets")) << archived->at(1).reason.toStdString();

    std::vector<RecoveryVaultEntry> left = *archived;
    for (int deleted = 0; !left.empty(); ++deleted) {
        ASSERT_TRUE(vault->remove(left.front()));
        left.erase(left.begin());
        EXPECT_EQ(vault->entries(), left);
        const QString restored = m_folder.filePath("restored-" + QString::number(deleted));
        for (const RecoveryVaultEntry& entry : left) {
            const auto made = vault->restore(entry, restored + "/" + entry.relativePath);
            ASSERT_TRUE(made) << entry.relativePath.toStdString() << ": " << describe(made.error()).toStdString();
            const QString path = entry.relativePath == "whole" ? QStringLiteral("whole/a.txt") : entry.relativePath;
            EXPECT_EQ(contents(restored + "/" + path), files.value(path)) << path.toStdString();
        }
    }
}

TEST_F(RecoveryVaultTest, RemoveNeverDeletesOutsideTheVault)
{
    writeSource("a.txt", "a");
    auto vault = makeVault();
    const auto archived = archive(*vault, {ignored("a.txt", 1)});
    ASSERT_TRUE(archived);
    const QString outside = m_folder.write("precious/work.txt", "precious");
    ASSERT_TRUE(QFile::link(m_folder.filePath("precious"), vaultFolder() + "/escape"));

    // An index that was edited by hand, or damaged, names something outside.
    for (const QString& storedPath : {outside, vaultFolder() + "/../../precious/work.txt", vaultFolder() + "/escape/work.txt",
                                      vaultFolder(), applicationFolder()}) {
        RecoveryVaultEntry hostile = archived->front();
        hostile.storedPath = storedPath;
        const auto removed = vault->remove(hostile);
        ASSERT_FALSE(removed) << storedPath.toStdString();
        EXPECT_TRUE(describe(removed.error()).endsWith(" is not in the Recovery Vault; nothing was deleted.")) << describe(removed.error()).toStdString();
    }
    EXPECT_EQ(contents(outside), "precious");
    EXPECT_TRUE(QFileInfo::exists(archived->front().storedPath));
    EXPECT_EQ(vault->entries(), *archived) << "a refused removal keeps the entry";

    // A link inside the vault is removed as a link, never followed.
    RecoveryVaultEntry link = archived->front();
    link.storedPath = vaultFolder() + "/escape";
    ASSERT_TRUE(vault->remove(link));
    EXPECT_FALSE(isLink(vaultFolder() + "/escape"));
    EXPECT_EQ(contents(outside), "precious");
}

TEST_F(RecoveryVaultTest, RestoreCopiesToTheChosenPlaceAndKeepsTheEntry)
{
    writeSource(".env", "API_KEY=secret\n");
    writeSource("notes/todo.md", "todo");
    auto vault = makeVault();
    const auto archived = archive(*vault, {ignored(".env", 15, IgnoredEntryClass::sensitive), ignored("notes", 4)});
    ASSERT_TRUE(archived);

    const QString first = m_folder.filePath("restored/new/folder/.env");
    const QString second = m_folder.filePath("elsewhere.env");
    ASSERT_TRUE(vault->restore(archived->at(0), first)) << "missing folders are created";
    ASSERT_TRUE(vault->restore(archived->at(0), second)) << "an entry can be restored again";
    EXPECT_EQ(contents(first), "API_KEY=secret\n");
    EXPECT_EQ(contents(second), "API_KEY=secret\n");
    EXPECT_EQ(modeOf(first), modeOf(worktree() + "/.env")) << "with the permissions the file had";
    ASSERT_TRUE(vault->restore(archived->at(1), m_folder.filePath("restored-notes")));
    EXPECT_EQ(contents(m_folder.filePath("restored-notes/todo.md")), "todo");

    EXPECT_EQ(vault->entries(), *archived);
    EXPECT_TRUE(QFileInfo::exists(archived->at(0).storedPath));
}

TEST_F(RecoveryVaultTest, TheIndexKeepsEachFilesOwnSizeAndPermissionsAndARestoreGivesThemBack)
{
    const QString script = writeSource("tools/deploy.sh", "#!/bin/sh\necho 1234\n");
    const QString shared = writeSource("config/team.json", "{}\n");
    const QString key = writeSource(".env", "TOKEN=1\n");
    ::chmod(QFile::encodeName(script).constData(), 0755);
    ::chmod(QFile::encodeName(shared).constData(), 0640);
    ::chmod(QFile::encodeName(key).constData(), 0600);
    ASSERT_EQ(contents(script).size(), 20);
    // The inspection measures the space a file takes on disk, a whole block for 20 bytes.
    const qint64 allocated = DirectorySizeScanner::allocatedSize(script).value_or(0);
    ASSERT_GT(allocated, 20);
    auto vault = makeVault();
    const auto archived = archive(*vault, {ignored("tools/deploy.sh", allocated), ignored("config/team.json", allocated),
                                           ignored(".env", allocated, IgnoredEntryClass::sensitive)});
    ASSERT_TRUE(archived) << describe(archived.error()).toStdString();
    ASSERT_EQ(archived->size(), 3u);

    EXPECT_EQ(archived->at(0).sizeBytes, 20);
    EXPECT_EQ(archived->at(1).sizeBytes, 3);
    EXPECT_EQ(archived->at(0).mode, 0755);
    EXPECT_EQ(archived->at(1).mode, 0640);
    EXPECT_EQ(archived->at(2).mode, 0600);
    EXPECT_EQ(makeVault()->entries(), *archived) << "the index on disk holds them";
    // The copies in the vault stay private whatever the file allowed.
    EXPECT_EQ(modeOf(archived->at(0).storedPath), 0600u);

    const struct {
        std::size_t entry;
        mode_t mode;
    } restores[] = {{0, 0755}, {1, 0640}, {2, 0600}};
    for (const auto& restore : restores) {
        const QString destination = m_folder.filePath("restored/" + QFileInfo(archived->at(restore.entry).relativePath).fileName());
        ASSERT_TRUE(vault->restore(archived->at(restore.entry), destination)) << destination.toStdString();
        EXPECT_EQ(modeOf(destination), restore.mode) << destination.toStdString();
    }
    EXPECT_EQ(contents(m_folder.filePath("restored/deploy.sh")), contents(script));

    // An entry archived before permissions were recorded comes back private.
    RecoveryVaultEntry older = archived->at(0);
    older.mode.reset();
    const QString olderCopy = m_folder.filePath("restored/older.sh");
    ASSERT_TRUE(vault->restore(older, olderCopy));
    EXPECT_EQ(modeOf(olderCopy), 0600u);
}

TEST_F(RecoveryVaultTest, RestoreNeverReplacesAnything)
{
    writeSource(".env", "from the vault");
    auto vault = makeVault();
    const auto archived = archive(*vault, {ignored(".env", 14)});
    ASSERT_TRUE(archived);
    const QString existing = m_folder.write("target/.env", "the user's current file");
    const QString folder = m_folder.makeFolder("target/folder.env");
    const QString dangling = m_folder.filePath("target/dangling.env");
    ASSERT_TRUE(QFile::link(m_folder.filePath("target/nowhere"), dangling));

    for (const QString& destination : {existing, folder, dangling}) {
        const auto restored = vault->restore(archived->front(), destination);
        ASSERT_FALSE(restored) << destination.toStdString();
        EXPECT_EQ(describe(restored.error()), "not restored: .env: " + QFileInfo(destination).fileName() + " already exists.");
        EXPECT_EQ(restored.error().description(), ".env could not be restored. " + QFileInfo(destination).fileName() + " already exists.");
    }
    EXPECT_EQ(contents(existing), "the user's current file");
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath("target/nowhere")));
    EXPECT_EQ(contents(archived->front().storedPath), "from the vault");
}

TEST_F(RecoveryVaultTest, RestoreFailures)
{
    writeSource(".env", "x");
    auto vault = makeVault();
    const auto archived = archive(*vault, {ignored(".env", 1)});
    ASSERT_TRUE(archived);

    // The parent folder cannot be made: a file stands where a folder is needed.
    const QString blocker = m_folder.write("blocker", "a file");
    const auto noParent = vault->restore(archived->front(), blocker + "/sub/.env");
    ASSERT_FALSE(noParent);
    EXPECT_TRUE(describe(noParent.error()).startsWith("not restored: .env: Could not create the folder ")) << describe(noParent.error()).toStdString();

    QFile::remove(archived->front().storedPath);
    const auto missing = vault->restore(archived->front(), m_folder.filePath("restored.env"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(describe(missing.error()), "not restored: .env: The stored copy is missing.");
    EXPECT_FALSE(QFileInfo::exists(m_folder.filePath("restored.env")));

    // No place, or one that is not a whole path (which would land wherever the program runs).
    for (const QString& nowhere : {QString(), QStringLiteral("restored.env")}) {
        const auto unplaced = vault->restore(archived->front(), nowhere);
        ASSERT_FALSE(unplaced) << nowhere.toStdString();
        EXPECT_EQ(describe(unplaced.error()), "not restored: .env: No place to restore it to was chosen.");
    }
}

TEST_F(RecoveryVaultTest, ConcurrentArchivesAllReachTheIndex)
{
    for (int index = 0; index < 8; ++index)
        writeSource(QStringLiteral("file-%1.txt").arg(index), "x");
    auto vault = makeVault();
    std::vector<std::thread> threads;
    for (int index = 0; index < 8; ++index)
        threads.emplace_back([&, index] { (void)archive(*vault, {ignored(QStringLiteral("file-%1.txt").arg(index), 1)}); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(makeVault()->entries().size(), 8u);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The permission cases run as an ordinary user in a folder of its own, so a denial is real.
// Each prints what the operation gave, one fact per line.
int reportUnreadableSource(const QString& root)
{
    writeFile(root + "/worktree/.env", "A=1");
    writeFile(root + "/worktree/keys/a-public.pem", "public");
    const QString key = root + "/worktree/keys/id_key";
    writeFile(key, "private");
    ::chmod(QFile::encodeName(key).constData(), 0);
    auto vault = vaultIn(root + "/app");
    const QUuid receiptID = QUuid::createUuid();
    const auto archived = vault->archive({ignored(".env", 3), ignored("keys", 13)}, root + "/worktree", "harbor", receiptID, 90);
    const QString folder = root + "/app/Recovery/" + Json::uuidString(receiptID);
    std::printf("%s\n", qUtf8Printable(archived ? QStringLiteral("archived") : describe(archived.error())));
    std::printf("earlier copy kept: %d\n", QFileInfo::exists(folder + "/.env"));
    std::printf("partial copy left: %d\n", QFileInfo::exists(folder + "/keys"));
    std::printf("entries: %d\n", static_cast<int>(vault->entries().size()));
    ::chmod(QFile::encodeName(key).constData(), 0600);
    return 0;
}

int reportUnwritableVault(const QString& root)
{
    writeFile(root + "/worktree/.env", "A=1");
    const QString app = QDir(root).filePath("app");
    QDir().mkpath(app);
    ::chmod(QFile::encodeName(app).constData(), 0500);
    auto vault = vaultIn(app);
    const auto archived = vault->archive({ignored(".env", 3)}, root + "/worktree", "harbor", QUuid::createUuid(), 90);
    std::printf("%s\n", qUtf8Printable(archived ? QStringLiteral("archived") : describe(archived.error())));
    ::chmod(QFile::encodeName(app).constData(), 0700);
    return 0;
}

int reportUndeletableCopy(const QString& root)
{
    writeFile(root + "/worktree/.env", "A=1");
    auto vault = vaultIn(root + "/app");
    const auto archived = vault->archive({ignored(".env", 3)}, root + "/worktree", "harbor", QUuid::createUuid(), 90);
    if (!archived)
        return 2;
    const QString folder = QFileInfo(archived->front().storedPath).absolutePath();
    ::chmod(QFile::encodeName(folder).constData(), 0500);
    const auto removed = vault->remove(archived->front());
    std::printf("%s\n", qUtf8Printable(removed ? QStringLiteral("removed") : describe(removed.error())));
    std::printf("copy kept: %d\n", QFileInfo::exists(archived->front().storedPath));
    std::printf("entries: %d\n", static_cast<int>(vaultIn(root + "/app")->entries().size()));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return 0;
}

int reportUnwritableDestination(const QString& root)
{
    writeFile(root + "/worktree/.env", "A=1");
    auto vault = vaultIn(root + "/app");
    const auto archived = vault->archive({ignored(".env", 3)}, root + "/worktree", "harbor", QUuid::createUuid(), 90);
    if (!archived)
        return 2;
    const QString locked = QDir(root).filePath("locked");
    QDir().mkpath(locked);
    ::chmod(QFile::encodeName(locked).constData(), 0500);
    for (const QString& destination : {locked + "/.env", locked + "/sub/.env"}) {
        const auto restored = vault->restore(archived->front(), destination);
        std::printf("%s\n", qUtf8Printable(restored ? QStringLiteral("restored") : describe(restored.error())));
    }
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    return 0;
}

const bool registered = [] {
    UnprivilegedChild::add("vault-unreadable-source", [](const QStringList& arguments) { return reportUnreadableSource(arguments.at(0)); });
    UnprivilegedChild::add("vault-unwritable-vault", [](const QStringList& arguments) { return reportUnwritableVault(arguments.at(0)); });
    UnprivilegedChild::add("vault-undeletable-copy", [](const QStringList& arguments) { return reportUndeletableCopy(arguments.at(0)); });
    UnprivilegedChild::add("vault-unwritable-destination", [](const QStringList& arguments) { return reportUnwritableDestination(arguments.at(0)); });
    return true;
}();

// A folder the unprivileged child may fill.
class OpenFolder {
public:
    OpenFolder()
    {
        QFile::setPermissions(m_folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        UnprivilegedChild::openWayTo("/", m_folder.filePath("x"));
    }
    QString path() const { return m_folder.path(); }

private:
    TemporaryFolder m_folder;
};

QStringList runAsOrdinaryUser(const QString& check, const OpenFolder& folder)
{
    const auto outcome = UnprivilegedChild::run(check, {folder.path()});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errorOutput.toStdString();
    return outcome.output.split('\n', Qt::SkipEmptyParts);
}

TEST(RecoveryVaultAsOrdinaryUser, AnUnreadableFileFailsTheCopyAndLeavesNoPartialCopy)
{
    OpenFolder folder;
    const QStringList lines = runAsOrdinaryUser("vault-unreadable-source", folder);
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("vault: Could not copy " + folder.path() + "/worktree/keys/id_key to ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(": Permission denied")) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{"earlier copy kept: 1", "partial copy left: 0", "entries: 0"}));
}

TEST(RecoveryVaultAsOrdinaryUser, AVaultFolderThatCannotBeMadeFailsWithTheSystemsError)
{
    OpenFolder folder;
    const QStringList lines = runAsOrdinaryUser("vault-unwritable-vault", folder);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "file system: Could not create the folder " + folder.path() + "/app/Recovery: Permission denied");
}

TEST(RecoveryVaultAsOrdinaryUser, ACopyThatCannotBeDeletedKeepsItsEntry)
{
    OpenFolder folder;
    const QStringList lines = runAsOrdinaryUser("vault-undeletable-copy", folder);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("file system: Could not delete ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(": Permission denied")) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{"copy kept: 1", "entries: 1"}));
}

TEST(RecoveryVaultAsOrdinaryUser, RestoringWhereNothingMayBeWrittenFailsWithTheSystemsError)
{
    OpenFolder folder;
    const QStringList lines = runAsOrdinaryUser("vault-unwritable-destination", folder);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("not restored: .env: Could not copy " + folder.path() + "/app/Recovery/")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" to " + folder.path() + "/locked/.env: Permission denied")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "not restored: .env: Could not create the folder " + folder.path() + "/locked/sub: Permission denied");
}

} // namespace
