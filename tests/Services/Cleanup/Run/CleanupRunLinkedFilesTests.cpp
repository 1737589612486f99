// Symbolic links in a worktree, over real git and a real remote: a ".env" linked from the main
// checkout (as each worktree of a project often has one) goes with the worktree, the link and never
// what it points to; the Recovery Vault keeps it as the link it is and says so; and a run that stops
// leaves link and target as they were.
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Support/CleanupRunFixture.h"
#include "Support/FileContents.h"
#include "Support/RecoveryBranch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace CleanupRunLinkedFiles {

const QByteArray mainCheckoutSecret = "DATABASE_PASSWORD=hunter2\n";

std::string summaryOf(const CleanupReceipt& receipt)
{
    return receipt.errorSummary.text().value_or("").toStdString();
}

// A file's bytes and modification time to the nanosecond, read without following a link.
struct FileState {
    QByteArray bytes;
    timespec modified{};

    static FileState of(const QString& path)
    {
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
            return {};
        return {contents(path), status.st_mtim};
    }
    bool operator==(const FileState& other) const
    {
        return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

// The main checkout's own ".env" (ignored there too), made a day old, so that a write shows.
QString mainCheckoutEnv(const CleanupRunFixture& f)
{
    const QString path = f.sandbox.writeFile(f.repository, ".env", mainCheckoutSecret);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
    return path;
}

// The text of the link at `path`; absent when it is no link.
std::optional<QString> linkText(const QString& path)
{
    QByteArray text(4096, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text.data(), size_t(text.size()));
    if (length < 0)
        return std::nullopt;
    text.truncate(length);
    return QFile::decodeName(text);
}

void link(const CleanupRunFixture& f, const QString& relative, const QString& text)
{
    QDir().mkpath(QFileInfo(f.worktree + "/" + relative).absolutePath());
    ASSERT_EQ(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(f.worktree + "/" + relative).constData()), 0);
}

// Whether any object the bare remote's refs reach holds `bytes`.
bool remoteHoldsBytes(const CleanupRunFixture& f, const QByteArray& bytes)
{
    const QString probe = f.sandbox.writeFile(f.sandbox.path(), "probe.bin", bytes);
    const QByteArray id = f.git(f.remote, {"hash-object", probe}).trimmed();
    return f.git(f.remote, {"rev-list", "--all", "--objects"}).contains(id);
}

const RecoveryVaultEntry* entryOf(const std::vector<RecoveryVaultEntry>& entries, const QString& relativePath)
{
    for (const RecoveryVaultEntry& entry : entries) {
        if (entry.relativePath == relativePath)
            return &entry;
    }
    return nullptr;
}

// What becomes of a link in a removed worktree.
enum class Kept {
    // The vault keeps the link itself.
    asLink,
    // The vault keeps what the link leads to in the worktree, as a file.
    asContent,
    // The recovery commit holds it, as git commits a link: its text.
    inCommit,
};

// A worktree whose ".env" (or other file that looks sensitive) is a link is removed, clean and
// merged or with work to push: the link goes, its target stays as it was, the vault keeps the link
// as a link (its text, restored as a link) and names it, and no secret reaches the remote. A link to
// a file of the worktree keeps the content it leads to, as before; an untracked link that looks like
// no secret is committed as its text.
TEST(CleanupRunLinkedFiles, TheWorktreeGoesWithTheLinkAndTheVaultKeepsTheLink)
{
    struct Case {
        const char* name;
        QString link;
        // The link's text; "<main>" stands for the absolute path of the main checkout's ".env".
        QString text;
        bool withWork;
        Kept kept = Kept::asLink;
    };
    const QList<Case> cases{
        {"ignored .env linked from the main checkout, merged and clean", ".env", "../../repo/.env", false},
        {"ignored .env linked from the main checkout, with work to push", ".env", "../../repo/.env", true},
        {"untracked env file linked by absolute path, with work to push", "config/.env.local", "<main>", true},
        {"ignored .env whose target is gone", ".env", "../../repo/.env.removed", false},
        {"ignored .env linked to the worktree's folder", ".env", ".", false},
        {"ignored .env linked to a file of the worktree", ".env", "config/.env.dev", false, Kept::asContent},
        {"untracked link to the main checkout's folder", "shared", "../../repo", true, Kept::inCommit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        const QString target = mainCheckoutEnv(f);
        const FileState before = FileState::of(target);
        const QString text = c.text == "<main>" ? target : c.text;
        if (c.withWork) {
            f.work.remove(".env");
            f.writeWork();
        }
        if (c.kept == Kept::asContent)
            f.write(c.text, "TOKEN=dev\n");
        link(f, c.link, text);

        const CleanupPlan plan = f.plan();
        ASSERT_EQ(plan.requiresPreservation(), c.withWork);
        // The review names the link's target where the vault keeps the link.
        const auto planned = std::ranges::find(plan.filesToArchive, c.link, &IgnoredEntry::relativePath);
        ASSERT_EQ(planned != plan.filesToArchive.cend(), c.kept != Kept::inCommit);
        if (planned != plan.filesToArchive.cend()) {
            EXPECT_EQ(planned->linkTarget, c.kept == Kept::asLink ? std::optional(text) : std::nullopt);
        }
        const CleanupReceipt receipt = f.execute(plan);

        ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
        EXPECT_FALSE(QFileInfo::exists(f.worktree));
        EXPECT_TRUE(FileState::of(target) == before) << "the main checkout's .env changed";
        EXPECT_EQ(f.remoteBranch(branch).has_value(), c.withWork);
        if (c.withWork) {
            EXPECT_TRUE(f.workIsInCommit(branch));
            const QByteArray tree = f.git(f.remote, {"ls-tree", "-r", branch});
            EXPECT_EQ(tree.contains("120000 blob"), c.kept == Kept::inCommit) << tree.toStdString();
            EXPECT_EQ(tree.contains(c.link.toUtf8()), c.kept == Kept::inCommit) << tree.toStdString();
            if (c.kept == Kept::inCommit) {
                EXPECT_EQ(f.git(f.remote, {"cat-file", "blob", branch + ":" + c.link}), text.toUtf8());
            }
        }
        EXPECT_FALSE(remoteHoldsBytes(f, mainCheckoutSecret));

        const std::vector<RecoveryVaultEntry> entries = f.vault->entries();
        const RecoveryVaultEntry* entry = entryOf(entries, c.link);
        if (c.kept == Kept::inCommit) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(receipt.recoveryVaultPaths.contains(entry->storedPath));
        const QString restored = f.sandbox.filePath("restored/" + QFileInfo(c.link).fileName());
        ASSERT_TRUE(f.vault->restore(*entry, restored)) << c.link.toStdString();
        if (c.kept == Kept::asLink) {
            EXPECT_EQ(entry->linkTarget, text);
            EXPECT_TRUE(entry->reason.endsWith(" The vault keeps the link to " + text + ", not what it points to."))
                << entry->reason.toStdString();
            EXPECT_EQ(linkText(entry->storedPath), text);
            EXPECT_EQ(linkText(restored), text);
        } else {
            EXPECT_FALSE(entry->linkTarget.has_value());
            EXPECT_FALSE(QFileInfo(restored).isSymLink());
            EXPECT_EQ(contents(restored), "TOKEN=dev\n");
        }
        EXPECT_TRUE(FileState::of(target) == before) << "the main checkout's .env changed on restore";
    }
}

// Runs that stop, in the preflight or once the vault kept the link, leave the link a link and its
// target untouched; the vault's copy is a link too, and a link pointed elsewhere after it was kept
// stops the removal.
TEST(CleanupRunLinkedFiles, ARunThatStopsLeavesLinkAndTargetAsTheyWere)
{
    struct Case {
        const char* name;
        // When the run reports this stage, `act` runs.
        CleanupStage at;
        std::function<void(CleanupRunFixture&)> act;
        // The text of the worktree's link once the run has ended.
        QString linkAfter = "../../repo/.env";
        bool vaultKeptTheLink = true;
        // A part of the error summary.
        std::optional<QString> summaryPart = std::nullopt;
    };
    const auto lock = [](CleanupRunFixture& f) { f.git(f.repository, {"worktree", "lock", f.worktree}); };
    const QList<Case> cases{
        {"locked before the run", CleanupStage::preflight, lock, "../../repo/.env", false, "The worktree is locked."},
        {"locked once the vault kept the link", CleanupStage::removingWorktree, lock},
        {"pointed elsewhere once the vault kept the link", CleanupStage::removingWorktree,
         [](CleanupRunFixture& f) {
             QFile::remove(f.worktree + "/.env");
             link(f, ".env", "../../repo/.env.production");
         },
         "../../repo/.env.production", true,
         "Files changed after the Recovery Vault copied them: .env."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        const QString target = mainCheckoutEnv(f);
        const FileState before = FileState::of(target);
        f.work.remove(".env");
        f.writeWork();
        link(f, ".env", "../../repo/.env");
        const CleanupPlan plan = f.plan();
        f.onProgress = [&](const CleanupProgress& progress) {
            if (progress.stage == c.at)
                c.act(f);
        };

        const CleanupReceipt receipt = f.execute(plan);

        EXPECT_NE(receipt.outcome, CleanupOutcome::succeeded);
        if (c.summaryPart) {
            EXPECT_TRUE(summaryOf(receipt).contains(c.summaryPart->toStdString())) << summaryOf(receipt);
        }
        EXPECT_TRUE(f.workIsInWorktree());
        EXPECT_EQ(linkText(f.worktree + "/.env"), c.linkAfter);
        EXPECT_TRUE(FileState::of(target) == before) << "the main checkout's .env changed";
        EXPECT_FALSE(remoteHoldsBytes(f, mainCheckoutSecret));
        const std::vector<RecoveryVaultEntry> entries = f.vault->entries();
        ASSERT_EQ(entries.size(), c.vaultKeptTheLink ? 1u : 0u);
        if (c.vaultKeptTheLink) {
            EXPECT_EQ(linkText(entries.front().storedPath), "../../repo/.env");
            EXPECT_EQ(receipt.recoveryVaultPaths, QStringList{entries.front().storedPath});
        }
    }
}

} // namespace CleanupRunLinkedFiles
