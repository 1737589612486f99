#include "Services/Cleanup/RemovalChecks/VaultedFilesCheck.h"
#include "Services/RecoveryVault/RecoveryVaultService.h"
#include "Support/TemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The last look before removal reads a link as the link: one kept as a link passes while its text
// stays, wherever it leads (a folder of the worktree included); a file that became a link, even to
// the same bytes, and a link pointed elsewhere are named.
TEST(VaultedFilesCheckTest, ALinkIsComparedAsTheLinkNeverFollowed)
{
    struct Case {
        const char* name;
        // Makes the worktree's item before the vault copies it.
        std::function<void(const QString& worktree)> before;
        // Changes it once the copy is made; none: left as it was.
        std::function<void(const QString& worktree)> after;
        QStringList changed;
    };
    const auto writeAt = [](const QString& worktree, const QString& relative, const QByteArray& bytes) {
        TemporaryFolder::writeAt(worktree + "/" + relative, bytes);
    };
    const auto linkAt = [](const QString& worktree, const QString& relative, const QString& text) {
        QFile::remove(worktree + "/" + relative);
        ASSERT_TRUE(QFile::link(text, worktree + "/" + relative));
    };
    const QList<Case> cases{
        {"a link to a folder of the worktree, left as it was",
         [&](const QString& w) {
             writeAt(w, "config/secrets/db.key", "key\n");
             linkAt(w, ".secrets", "config/secrets");
         },
         nullptr, {}},
        {"a link to a file of the worktree whose file changed",
         [&](const QString& w) {
             writeAt(w, "config/.env.dev", "TOKEN=1\n");
             linkAt(w, ".secrets", "config/.env.dev");
         },
         [&](const QString& w) { writeAt(w, "config/.env.dev", "TOKEN=2\n"); }, {}},
        {"a link pointed elsewhere",
         [&](const QString& w) { linkAt(w, ".secrets", "config/secrets"); },
         [&](const QString& w) { linkAt(w, ".secrets", "config/other"); }, {".secrets"}},
        {"a file replaced by a link to the same bytes",
         [&](const QString& w) {
             writeAt(w, ".secrets", "TOKEN=1\n");
             writeAt(w, "config/copy", "TOKEN=1\n");
         },
         [&](const QString& w) { linkAt(w, ".secrets", "config/copy"); }, {".secrets"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const QString worktree = folder.makeFolder("worktree");
        c.before(worktree);
        RecoveryVaultService vault(1024, JsonFileStoreOptions{folder.filePath("app"), std::make_shared<ManualClock>()});
        const QList<IgnoredEntry> files{IgnoredEntry{".secrets", ".secrets", false, 8, std::nullopt, IgnoredEntryClass::sensitive}};
        const auto archived = vault.archive(files, worktree, "repo", QUuid::createUuid(), 0);
        ASSERT_TRUE(archived) << archived.error().description().toStdString();
        ASSERT_EQ(archived->size(), 1u);
        if (c.after)
            c.after(worktree);

        EXPECT_EQ(VaultedFilesCheck::changedSinceArchived(worktree, *archived, files), c.changed);
    }
}

} // namespace
