// Symbolic links in a worktree, over real git and a real remote: a ".env" linked from the main
// checkout (as each worktree of a project often has one) goes with the worktree, the link and never
// what it points to; the Recovery Vault keeps it as the link it is and says so; and a run that stops
// leaves link and target as they were.
#include "Services/Cleanup/Run/CleanupCoordinator.h"
#include "Support/CleanupRunFixture.h"
#include "Support/FileContents.h"
#include "Support/RecoveryBranch.h"
#include "Support/RowName.h"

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

// Adds `patterns` to the repository's own exclude file, which no commit carries.
bool ignoreInThisClone(const CleanupRunFixture& f, const QByteArray& patterns)
{
    QFile exclude(f.repository + "/.git/info/exclude");
    return exclude.open(QIODevice::Append) && exclude.write(patterns) == patterns.size();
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
    // The recovery commit holds it, as git commits a link: its text.
    inCommit,
};

// A worktree whose ".env" (or other file that looks sensitive) is a link is removed, clean and
// merged or with work to push: the link goes, its target stays as it was, the vault keeps the link
// as a link (its text, restored as a link that leads where it led) and names it, and no secret
// reaches the remote; so does a link to a file of the worktree. An untracked link that looks like no
// secret is committed as its text.
struct RemovedLink {
    const char* name;
    QString link;
    // The link's text; "<main>" stands for the absolute path of the main checkout's ".env".
    QString text;
    bool withWork;
    Kept kept = Kept::asLink;
    // Whether it leads within the worktree, so that restored it keeps its text, and whether the
    // vault keeps what it leads to beside it.
    bool within = false;
    bool keptBeside = false;
};

void PrintTo(const RemovedLink& value, std::ostream* out)
{
    *out << value.name;
}

const RemovedLink removedLinks[]{
    {"ignored .env linked from the main checkout, merged and clean", ".env", "../../repo/.env", false},
    {"ignored .env linked from the main checkout, with work to push", ".env", "../../repo/.env", true},
    {"untracked env file linked by absolute path, with work to push", "config/.env.local", "<main>", true},
    {"ignored .env whose target is gone", ".env", "../../repo/.env.removed", false},
    {"ignored .env linked to the worktree's folder", ".env", ".", false, Kept::asLink, true},
    {"ignored .env linked to a file of the worktree", ".env", "config/.env.dev", false, Kept::asLink, true, true},
    {"untracked link to the main checkout's folder", "shared", "../../repo", true, Kept::inCommit},
};

class LinkInARemovedWorktree : public ::testing::TestWithParam<RemovedLink> {};

TEST_P(LinkInARemovedWorktree, TheWorktreeGoesWithTheLinkAndTheVaultKeepsTheLink)
{
    const RemovedLink& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    const QString target = mainCheckoutEnv(f);
    const FileState before = FileState::of(target);
    const QString text = c.text == "<main>" ? target : c.text;
    if (c.withWork) {
        f.work.remove(".env");
        f.writeWork();
    }
    if (c.text == "config/.env.dev")
        f.write(c.text, "TOKEN=dev\n");
    link(f, c.link, text);

    const CleanupPlan plan = f.plan();
    ASSERT_EQ(plan.requiresPreservation(), c.withWork);
    // The review names the link's target where the vault keeps the link.
    const auto planned = std::ranges::find(plan.filesToArchive, c.link, &IgnoredEntry::relativePath);
    ASSERT_EQ(planned != plan.filesToArchive.cend(), c.kept != Kept::inCommit);
    if (planned != plan.filesToArchive.cend()) {
        EXPECT_EQ(planned->linkTarget, text);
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
        return;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(receipt.recoveryVaultPaths.contains(entry->storedPath));
    const QString restored = f.sandbox.filePath("restored/" + QFileInfo(c.link).fileName());
    ASSERT_TRUE(f.vault->restore(*entry, restored)) << c.link.toStdString();
    EXPECT_EQ(entry->linkTarget, text);
    EXPECT_TRUE(entry->reason.endsWith(" The vault keeps the link to " + text
                                       + (c.keptBeside ? ", and what it leads to as entries of their own." : ", not what it points to.")))
        << entry->reason.toStdString();
    EXPECT_EQ(linkText(entry->storedPath), text);
    // Restored into another folder, the link leads where it led: a relative one out of the
    // worktree by the whole path of that place; one within it keeps its text, which leads
    // beside it.
    const QString ledTo = QDir::isAbsolutePath(text) || c.within
                              ? text
                              : QDir::cleanPath(QFileInfo(f.worktree + "/" + c.link).path() + "/" + text);
    EXPECT_EQ(linkText(restored), ledTo);
    if (ledTo == target) {
        EXPECT_EQ(contents(restored), mainCheckoutSecret);
    }
    EXPECT_TRUE(FileState::of(target) == before) << "the main checkout's .env changed on restore";
}

INSTANTIATE_TEST_SUITE_P(CleanupRunLinkedFiles, LinkInARemovedWorktree, ::testing::ValuesIn(removedLinks),
                         [](const auto& info) { return rowName(info.param.name); });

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

// A link with a secret's name that leads to a folder or file inside the worktree (".secrets ->
// config/secrets", ignored or untracked) is kept by the vault as the link it is, at the link's own
// size, whatever the folder holds; what it leads to is handled on its own (a tracked file is in git,
// an untracked or ignored one that looks sensitive is copied by itself). The run completes at the
// first try: nothing about the link stops it after its push.
TEST(CleanupRunLinkedFiles, ALinkIntoTheWorktreeIsKeptAsTheLinkAndTheRunCompletes)
{
    struct Case {
        const char* name;
        QString link;
        QString text;
        // Patterns the repository ignores besides the fixture's own.
        QByteArray ignored;
        // The files the link leads to, written in the worktree before the run.
        QMap<QString, QByteArray> files;
        // Whether those files are committed on the worktree's branch (unpushed) first.
        bool filesTracked = false;
        bool withWork = false;
    };
    // Each file is under the vault's limit; together they are over it.
    const QByteArray half(40 * 1024, 'k');
    const QMap<QString, QByteArray> secrets{{"config/secrets/db.key", half}, {"config/secrets/api.key", half}};
    const QList<Case> cases{
        {"ignored link to an ignored folder of secrets", ".secrets", "config/secrets", ".secrets\nconfig/secrets/\n", secrets},
        {"untracked link to an untracked folder of secrets, with work to push", ".secrets", "config/secrets", {}, secrets, false, true},
        {"untracked link to a tracked folder, with work to push", ".secrets", "config/secrets", {},
         {{"config/secrets/settings.yml", "region: eu\n"}}, true, true},
        {"ignored link to an untracked file", ".env", "config/.env.dev", {}, {{"config/.env.dev", "TOKEN=dev\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f(64 * 1024);
        if (!c.ignored.isEmpty()) {
            ASSERT_TRUE(ignoreInThisClone(f, c.ignored));
        }
        for (auto it = c.files.cbegin(); it != c.files.cend(); ++it)
            f.write(it.key(), it.value());
        if (c.filesTracked) {
            f.git(f.worktree, {"add", "config"});
            f.git(f.worktree, {"commit", "--quiet", "-m", "settings"});
        }
        if (c.withWork) {
            f.work.remove(".env");
            f.writeWork();
        }
        link(f, c.link, c.text);

        const CleanupPlan plan = f.plan();
        const auto planned = std::ranges::find(plan.filesToArchive, c.link, &IgnoredEntry::relativePath);
        ASSERT_NE(planned, plan.filesToArchive.cend());
        EXPECT_EQ(planned->linkTarget, c.text);
        EXPECT_FALSE(planned->isDirectory);
        const CleanupReceipt receipt = f.execute(plan);

        ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
        EXPECT_FALSE(f.stages().contains(CleanupStage::failed));
        EXPECT_FALSE(QFileInfo::exists(f.worktree));
        EXPECT_EQ(f.remoteBranch(branch).has_value(), c.withWork || c.filesTracked);
        if (c.filesTracked) {
            for (auto it = c.files.cbegin(); it != c.files.cend(); ++it)
                EXPECT_EQ(f.git(f.remote, {"cat-file", "blob", branch + ":" + it.key()}), it.value());
        }

        const std::vector<RecoveryVaultEntry> entries = f.vault->entries();
        const RecoveryVaultEntry* kept = entryOf(entries, c.link);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(linkText(kept->storedPath), c.text);
        EXPECT_EQ(kept->linkTarget, c.text);
        EXPECT_EQ(kept->sizeBytes, 0);
        // What the link leads to is kept on its own, where it is not in git: file by file, never
        // under the link's name.
        for (auto it = c.files.cbegin(); it != c.files.cend(); ++it) {
            const RecoveryVaultEntry* file = entryOf(entries, it.key());
            ASSERT_EQ(file != nullptr, !c.filesTracked) << it.key().toStdString();
            if (file) {
                EXPECT_EQ(contents(file->storedPath), it.value());
            }
        }
        for (const RecoveryVaultEntry& entry : entries) {
            const QFileInfo stored(entry.storedPath);
            EXPECT_TRUE(stored.isSymLink() || stored.isFile()) << entry.relativePath.toStdString();
            EXPECT_TRUE(receipt.recoveryVaultPaths.contains(entry.storedPath)) << entry.relativePath.toStdString();
        }
    }
}

// What a link with a secret's name leads to inside the worktree, where git keeps none of it (an
// ignored file or folder of plain names), is kept by the vault beside the link, under its own path:
// a key behind "id_rsa", a folder of settings, a place named by its absolute path, the end of a
// chain of links (each link on the way kept as a link) and a circle of links, which ends nowhere.
// An untracked key behind "id_rsa" is kept there too, never committed with the work that is pushed.
// No remote receives the bytes; restored into one folder, each link leads to them again.
const QByteArray privateKey = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n";
struct LinkLeadingToASecret {
    const char* name;
    // Patterns the repository ignores besides the fixture's own.
    QByteArray ignored;
    QMap<QString, QByteArray> files;
    // Each link and its text; "<worktree>" stands for the worktree's absolute path.
    QList<std::pair<QString, QString>> links;
    // What reading through the first link gives once restored, by the path beneath it; empty: nothing.
    QMap<QString, QByteArray> throughTheLink;
    bool withWork = false;
};

void PrintTo(const LinkLeadingToASecret& value, std::ostream* out)
{
    *out << value.name;
}

const LinkLeadingToASecret linksLeadingToSecrets[]{
    {"untracked id_rsa to a key in an ignored folder", "private/\n", {{"private/real", privateKey}}, {{"id_rsa", "private/real"}},
     {{"", privateKey}}},
    {"ignored link to an ignored folder of plain names", ".secrets\nconfig/local/\n",
     {{"config/local/a.txt", "alpha\n"}, {"config/local/b.txt", "beta\n"}}, {{".secrets", "config/local"}},
     {{"/a.txt", "alpha\n"}, {"/b.txt", "beta\n"}}},
    {"untracked link by the absolute path of an ignored file", "store/\n", {{"store/dev", "{\"token\": 1}\n"}},
     {{"credentials.json", "<worktree>/store/dev"}}, {{"", "{\"token\": 1}\n"}}},
    {"ignored .env through a link in an ignored folder", "keys/\nprivate/\n", {{"private/dev", "TOKEN=dev\n"}},
     {{".env", "keys/current"}, {"keys/current", "../private/dev"}}, {{"", "TOKEN=dev\n"}}},
    {"ignored .env into a circle of links", "loop/\n", {}, {{".env", "loop/a"}, {"loop/a", "b"}, {"loop/b", "a"}}, {}},
    {"untracked id_rsa to an untracked key, with work to push", {}, {{"private/real", privateKey}}, {{"id_rsa", "private/real"}},
     {{"", privateKey}}, true},
};

class LinkWithASecretsName : public ::testing::TestWithParam<LinkLeadingToASecret> {};

TEST_P(LinkWithASecretsName, WhatALinkWithASecretsNameLeadsToIsKeptBesideItAndComesBackWithIt)
{
    const LinkLeadingToASecret& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    ASSERT_TRUE(ignoreInThisClone(f, c.ignored));
    if (c.withWork) {
        f.work.remove(".env");
        f.writeWork();
    }
    for (auto it = c.files.cbegin(); it != c.files.cend(); ++it)
        f.write(it.key(), it.value());
    for (const auto& [path, text] : c.links)
        link(f, path, QString(text).replace("<worktree>", f.worktree));

    const CleanupReceipt receipt = f.execute(f.plan());

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_EQ(f.remoteBranch(branch).has_value(), c.withWork);
    for (const QByteArray& bytes : c.files)
        EXPECT_FALSE(remoteHoldsBytes(f, bytes)) << bytes.toStdString();
    const std::vector<RecoveryVaultEntry> entries = f.vault->entries();
    for (const auto& [path, text] : c.links) {
        const RecoveryVaultEntry* kept = entryOf(entries, path);
        ASSERT_NE(kept, nullptr) << path.toStdString();
        EXPECT_EQ(linkText(kept->storedPath), QString(text).replace("<worktree>", f.worktree));
    }
    EXPECT_TRUE(entryOf(entries, c.links.front().first)->reason.endsWith(", and what it leads to as entries of their own."));
    for (auto it = c.files.cbegin(); it != c.files.cend(); ++it) {
        const RecoveryVaultEntry* kept = entryOf(entries, it.key());
        ASSERT_NE(kept, nullptr) << it.key().toStdString() << " went with the worktree";
        EXPECT_EQ(contents(kept->storedPath), it.value());
        EXPECT_TRUE(kept->reason.startsWith((c.ignored.isEmpty() ? "Untracked" : "Ignored") + QString(" file that the link ")
                                            + c.links.front().first + " leads to; kept with the link, never "))
            << kept->reason.toStdString();
    }
    EXPECT_EQ(entries.size(), size_t(c.links.size() + c.files.size()));

    const QString restored = f.sandbox.filePath("restored");
    for (const RecoveryVaultEntry& entry : entries)
        ASSERT_TRUE(f.vault->restore(entry, restored + "/" + entry.relativePath)) << entry.relativePath.toStdString();
    const QString first = restored + "/" + c.links.front().first;
    for (auto it = c.throughTheLink.cbegin(); it != c.throughTheLink.cend(); ++it)
        EXPECT_EQ(contents(first + it.key()), it.value()) << "through " << first.toStdString() << it.key().toStdString();
    if (c.throughTheLink.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(first));
    }
}

INSTANTIATE_TEST_SUITE_P(CleanupRunLinkedFiles, LinkWithASecretsName, ::testing::ValuesIn(linksLeadingToSecrets),
                         [](const auto& info) { return rowName(info.param.name); });

// The links an everyday worktree holds (a package manager's ".bin" links, a virtual environment's
// interpreter leading out of it, a ".env" linked from the main checkout) add nothing to what the
// vault keeps: only the ".env", as the link it is, and the work is pushed.
TEST(CleanupRunLinkedFiles, AnEverydayWorktreesLinksAddNothingToTheVault)
{
    CleanupRunFixture f;
    ASSERT_TRUE(ignoreInThisClone(f, ".venv/\n"));
    const QString mainEnv = mainCheckoutEnv(f);
    const FileState mainEnvBefore = FileState::of(mainEnv);
    f.work.remove(".env");
    f.writeWork();
    f.write("node_modules/tool/cli.js", "console.log(1)\n");
    f.write("node_modules/tool/.env", "TOOL=1\n");
    link(f, "node_modules/.bin/tool", "../tool/cli.js");
    f.write(".venv/lib/site.py", "import os\n");
    link(f, ".venv/bin/python", "/usr/bin/python3");
    link(f, ".env", mainEnv);

    const CleanupReceipt receipt = f.execute(f.plan());

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    EXPECT_TRUE(f.remoteBranch(branch).has_value());
    const std::vector<RecoveryVaultEntry> entries = f.vault->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().relativePath, ".env");
    EXPECT_EQ(linkText(entries.front().storedPath), mainEnv);
    EXPECT_EQ(FileState::of(mainEnv), mainEnvBefore);
}

// A link inside a folder the vault keeps whole (an ignored "secrets/" or ".ssh/", one found inside a
// folder of plain names, one a link with a secret's name leads to) leads to what the vault keeps
// beside it: a password in an untracked file is never committed nor pushed, an ignored one does not
// go with the worktree, and restored into one folder each link reads it again.
struct KeptFolderLink {
    const char* name;
    QByteArray ignored;
    // The file the link leads to, holding the password.
    QString target;
    // The link inside the kept folder and its text; then any link leading to that folder.
    QList<std::pair<QString, QString>> links;
};

void PrintTo(const KeptFolderLink& value, std::ostream* out)
{
    *out << value.name;
}

const KeptFolderLink linksInsideKeptFolders[]{
    {"secrets/ to an untracked file", "secrets/\n", "config/prod.json", {{"secrets/prod.json", "../config/prod.json"}}},
    {".ssh/ to an untracked file", ".ssh/\n", "deploy/key.txt", {{".ssh/id_rsa", "../deploy/key.txt"}}},
    {".ssh inside a plainly named folder", "local/\n", "deploy/key.txt", {{"local/.ssh/id_rsa", "../../deploy/key.txt"}}},
    {"secrets/ to a file of an ignored folder", "secrets/\ndata/\n", "data/db.json", {{"secrets/db.json", "../data/db.json"}}},
    {"a folder a .secrets link leads to", "vault/\n.secrets\n", "config/prod.json",
     {{"vault/current", "../config/prod.json"}, {".secrets", "vault"}}},
};

class LinkInAKeptFolder : public ::testing::TestWithParam<KeptFolderLink> {};

TEST_P(LinkInAKeptFolder, WhatALinkInsideAKeptFolderLeadsToIsKeptOffTheRemoteToo)
{
    const QByteArray password = "{\"password\": \"correct horse battery staple\"}\n";
    const KeptFolderLink& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    ASSERT_TRUE(ignoreInThisClone(f, c.ignored));
    f.writeWork();
    f.write(c.target, password);
    for (const auto& [path, text] : c.links)
        link(f, path, text);

    const CleanupReceipt receipt = f.execute(f.plan());

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    EXPECT_FALSE(QFileInfo::exists(f.worktree));
    ASSERT_TRUE(f.remoteBranch(branch).has_value());
    EXPECT_TRUE(f.workIsInCommit(branch));
    EXPECT_FALSE(remoteHoldsBytes(f, password));
    const std::vector<RecoveryVaultEntry> entries = f.vault->entries();
    const RecoveryVaultEntry* kept = entryOf(entries, c.target);
    ASSERT_NE(kept, nullptr) << c.target.toStdString() << " is in the vault";
    EXPECT_EQ(contents(kept->storedPath), password);
    EXPECT_TRUE(kept->reason.contains(" file that the link ")) << kept->reason.toStdString();
    const RecoveryVaultEntry* inside = entryOf(entries, c.links.front().first);
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(inside->reason.endsWith(", and what it leads to as entries of their own.")) << inside->reason.toStdString();

    const QString restored = f.sandbox.filePath("restored");
    for (const RecoveryVaultEntry& entry : entries)
        ASSERT_TRUE(f.vault->restore(entry, restored + "/" + entry.relativePath)) << entry.relativePath.toStdString();
    EXPECT_EQ(contents(restored + "/" + c.links.front().first), password);
}

INSTANTIATE_TEST_SUITE_P(CleanupRunLinkedFiles, LinkInAKeptFolder, ::testing::ValuesIn(linksInsideKeptFolders),
                         [](const auto& info) { return rowName(info.param.name); });

// Two entries that would hold one file (a folder a link leads to and a sensitive file found inside
// it, two links to one folder, a link to the folder and one to a file inside it): the plan lists
// each file once, the vault keeps one entry per file, and after any one entry is deleted every
// other entry still restores with its bytes.
struct EntriesOfOneFile {
    const char* name;
    QList<std::pair<QString, QString>> links;
};

void PrintTo(const EntriesOfOneFile& value, std::ostream* out)
{
    *out << value.name;
}

const EntriesOfOneFile entriesOfOneFile[]{
    {"a link to a folder holding a sensitive file", {{".secrets", "data/creds"}}},
    {"two links to one folder", {{".secrets", "data/creds"}, {".secrets.old", "data/creds"}}},
    {"a link to the folder and one to a file inside", {{".secrets", "data/creds"}, {".secrets.token", "data/creds/token.txt"}}},
    {"a link to a file, then one to its folder", {{".secrets.a", "data/creds/.env"}, {".secrets.b", "data/creds"}}},
};

class EntriesHoldingOneFile : public ::testing::TestWithParam<EntriesOfOneFile> {};

TEST_P(EntriesHoldingOneFile, EachFileIsKeptOnceAndEveryOtherEntryRestoresAfterOneIsDeleted)
{
    const QMap<QString, QByteArray> files{{"data/creds/.env", "DATABASE_PASSWORD=hunter2\n"}, {"data/creds/token.txt", "ghp_token\n"}};
    const EntriesOfOneFile& c = GetParam();
    SCOPED_TRACE(c.name);
    CleanupRunFixture f;
    f.work.remove(".env");
    ASSERT_TRUE(ignoreInThisClone(f, "data/\n.secrets*\n"));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        f.write(it.key(), it.value());
    for (const auto& [path, text] : c.links)
        link(f, path, text);

    const CleanupPlan plan = f.plan();
    for (const IgnoredEntry& entry : plan.filesToArchive) {
        for (const IgnoredEntry& other : plan.filesToArchive) {
            EXPECT_FALSE(&entry != &other && (entry.relativePath == other.relativePath
                                              || entry.relativePath.startsWith(other.relativePath + "/")))
                << entry.relativePath.toStdString() << " is held by " << other.relativePath.toStdString();
        }
    }
    const CleanupReceipt receipt = f.execute(plan);
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);

    std::vector<RecoveryVaultEntry> entries = f.vault->entries();
    QStringList kept;
    for (const RecoveryVaultEntry& entry : entries)
        kept.append(entry.relativePath);
    kept.sort();
    QStringList expected = files.keys();
    for (const auto& [path, text] : c.links)
        expected.append(path);
    expected.sort();
    ASSERT_EQ(kept, expected) << kept.join(", ").toStdString();
    EXPECT_EQ(receipt.recoveryVaultPaths.size(), expected.size());

    for (int deleted = 0; !entries.empty(); ++deleted) {
        ASSERT_TRUE(f.vault->remove(entries.front())) << entries.front().relativePath.toStdString();
        entries.erase(entries.begin());
        const QString restored = f.sandbox.filePath("restored-" + QString::number(deleted));
        for (const RecoveryVaultEntry& entry : entries) {
            const auto made = f.vault->restore(entry, restored + "/" + entry.relativePath);
            ASSERT_TRUE(made) << entry.relativePath.toStdString() << ": " << made.error().description().toStdString();
            if (files.contains(entry.relativePath)) {
                EXPECT_EQ(contents(restored + "/" + entry.relativePath), files.value(entry.relativePath));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CleanupRunLinkedFiles, EntriesHoldingOneFile, ::testing::ValuesIn(entriesOfOneFile),
                         [](const auto& info) { return rowName(info.param.name); });

// A link with a secret's name into an ignored folder holding a file over the vault's limit: the plan
// says the folder goes to the vault, whose limit stops the run before anything is removed, so the
// folder, the link and the file stay as they were.
TEST(CleanupRunLinkedFiles, ALinkIntoAFolderTooLargeForTheVaultStopsTheRunBeforeRemoval)
{
    CleanupRunFixture f(64 * 1024);
    ASSERT_TRUE(ignoreInThisClone(f, "data/\n"));
    const QByteArray large(128 * 1024, 'd');
    f.write("data/small.txt", "small\n");
    f.write("data/large.bin", large);
    link(f, ".secrets", "data");

    const CleanupPlan plan = f.plan();
    const auto folder = std::ranges::find(plan.filesToArchive, QString("data"), &IgnoredEntry::relativePath);
    ASSERT_NE(folder, plan.filesToArchive.cend());
    EXPECT_EQ(folder->linkedFrom, ".secrets");
    EXPECT_EQ(folder->fileCount, 2);
    const CleanupReceipt receipt = f.execute(plan);

    EXPECT_EQ(receipt.outcome, CleanupOutcome::failed);
    EXPECT_TRUE(summaryOf(receipt).find("data/large.bin is ") != std::string::npos) << summaryOf(receipt);
    EXPECT_TRUE(summaryOf(receipt).find("review it manually") != std::string::npos) << summaryOf(receipt);
    EXPECT_FALSE(receipt.removalSucceeded);
    EXPECT_EQ(contents(f.worktree + "/data/large.bin"), large);
    EXPECT_EQ(contents(f.worktree + "/data/small.txt"), "small\n");
    EXPECT_EQ(linkText(f.worktree + "/.secrets"), "data");
}

// The worktree's own links travel with it: ".env.test -> .env.development", and a link naming the
// same file by the worktree's absolute path, restored into a new checkout of the branch at another
// path lead to the restored ".env.development" beside them, and the window says where they lead.
TEST(CleanupRunLinkedFiles, ALinkWithinTheWorktreeLeadsToItsNeighbourInANewCheckout)
{
    CleanupRunFixture f;
    const QByteArray development = "DATABASE_URL=postgres://localhost/dev\n";
    f.write(".env.development", development);
    link(f, ".env.test", ".env.development");
    link(f, "config/.env.local", f.worktree + "/.env.development");

    const CleanupReceipt receipt = f.execute(f.plan());
    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    ASSERT_FALSE(QFileInfo::exists(f.worktree));
    const QString checkout = f.sandbox.filePath("elsewhere/feature");
    f.git(f.repository, {"worktree", "add", "--quiet", checkout, "feature"});

    const std::vector<RecoveryVaultEntry> entries = f.vault->entries();
    struct Restore {
        QString relativePath;
        QString text;
        QString sentenceEnd;
    };
    // The link before what it leads to, so the first says where the vault keeps it.
    const QList<Restore> restores{
        {".env.test", ".env.development",
         " as a link to .env.development, which leads to " + checkout + "/.env.development, as it led within its worktree. Nothing is at "
             + checkout + "/.env.development now; the Recovery Vault keeps .env.development, which can be restored there."},
        {".env.development", "", " was copied to "},
        {"config/.env.local", "../.env.development",
         " as a link to ../.env.development, which leads to " + checkout + "/.env.development, as it led within its worktree (its text "
             "there was " + f.worktree + "/.env.development)."},
    };
    for (const Restore& r : restores) {
        SCOPED_TRACE(r.relativePath.toStdString());
        const RecoveryVaultEntry* entry = entryOf(entries, r.relativePath);
        ASSERT_NE(entry, nullptr);
        const QString to = checkout + "/" + r.relativePath;
        const auto made = f.vault->restore(*entry, to);
        ASSERT_TRUE(made) << made.error().description().toStdString();
        if (r.text.isEmpty()) {
            EXPECT_EQ(made->sentence(r.relativePath, to), r.relativePath + " was copied to " + to + ".");
            continue;
        }
        EXPECT_EQ(linkText(to), r.text);
        EXPECT_EQ(made->sentence(r.relativePath, to), r.relativePath + " was restored to " + to + r.sentenceEnd);
    }
    EXPECT_EQ(contents(checkout + "/.env.test"), development);
    EXPECT_EQ(contents(checkout + "/config/.env.local"), development);
}

// A link whose text leaves the worktree and names it again by the folder's own name (as some tools
// write them: "../feature/config/dev.env" in the worktree "feature") leads within it: what it leads
// to is kept beside it, off the remote, and restored into a new checkout of the branch elsewhere
// the link leads to its neighbour by the text relative to itself. A sibling folder whose name
// begins with the worktree's is out of it: that link keeps leading there by its whole path.
TEST(CleanupRunLinkedFiles, ALinkThatLeavesTheWorktreeAndComesBackLeadsToItsNeighbourInANewCheckout)
{
    const QByteArray secret = "DATABASE_URL=postgres://admin:hunter2@localhost/dev\n";
    struct Case {
        const char* name;
        QString link;
        // "<name>" stands for the worktree folder's own name.
        QString text;
        QString neighbour;
        // Patterns the repository ignores besides the fixture's own.
        QByteArray ignored;
        bool withWork = false;
        // The restored link's text; empty: the whole path it led to.
        QString restoredText;
    };
    const QList<Case> cases{
        {"ignored .env through the worktree's name to an ignored file", ".env", "../<name>/config/dev.env", "config/dev.env",
         "config/\n", false, "config/dev.env"},
        {"ignored .env through the worktree's name to an untracked file of a plain name, with work to push", ".env",
         "../<name>/config/database.yml", "config/database.yml", {}, true, "config/database.yml"},
        {"untracked link two folders down, climbing past the top", "config/local/.env.local", "../../../<name>/.env.development",
         ".env.development", {}, false, "../../.env.development"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CleanupRunFixture f;
        ASSERT_TRUE(ignoreInThisClone(f, c.ignored));
        if (c.withWork) {
            f.work.remove(".env");
            f.writeWork();
        }
        const QString text = QString(c.text).replace("<name>", QFileInfo(f.worktree).fileName());
        f.write(c.neighbour, secret);
        link(f, c.link, text);
        ASSERT_EQ(contents(f.worktree + "/" + c.link), secret);

        const CleanupReceipt receipt = f.execute(f.plan());

        ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
        ASSERT_FALSE(QFileInfo::exists(f.worktree));
        EXPECT_EQ(f.remoteBranch(branch).has_value(), c.withWork);
        EXPECT_FALSE(remoteHoldsBytes(f, secret));
        const std::vector<RecoveryVaultEntry> entries = f.vault->entries();
        const RecoveryVaultEntry* kept = entryOf(entries, c.link);
        const RecoveryVaultEntry* neighbour = entryOf(entries, c.neighbour);
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(neighbour, nullptr) << c.neighbour.toStdString() << " went with the worktree";
        EXPECT_EQ(linkText(kept->storedPath), text);
        EXPECT_TRUE(kept->reason.endsWith(", and what it leads to as entries of their own.")) << kept->reason.toStdString();

        const QString checkout = f.sandbox.filePath("elsewhere/" + QFileInfo(f.worktree).fileName());
        f.git(f.repository, {"worktree", "add", "--quiet", checkout, "feature"});
        // The link first, so that it says where the vault keeps what it leads to.
        const QString to = checkout + "/" + c.link;
        const auto made = f.vault->restore(*kept, to);
        ASSERT_TRUE(made) << made.error().description().toStdString();
        EXPECT_EQ(linkText(to), c.restoredText);
        EXPECT_EQ(made->sentence(c.link, to),
                  c.link + " was restored to " + to + " as a link to " + c.restoredText + ", which leads to " + checkout + "/"
                      + c.neighbour + ", as it led within its worktree (its text there was " + text + "). Nothing is at "
                      + checkout + "/" + c.neighbour + " now; the Recovery Vault keeps " + c.neighbour
                      + ", which can be restored there.");
        ASSERT_TRUE(f.vault->restore(*neighbour, checkout + "/" + c.neighbour));
        EXPECT_EQ(contents(to), secret);
    }
}

// A link into a sibling folder whose name begins with the worktree's own leads out of it: only the
// link is kept, and restored into a new checkout it leads to the sibling by its whole path.
TEST(CleanupRunLinkedFiles, ALinkIntoASiblingFolderNamedLikeTheWorktreeLeadsOutOfIt)
{
    CleanupRunFixture f;
    const QString name = QFileInfo(f.worktree).fileName();
    const QString sibling = f.sandbox.writeFile(QFileInfo(f.worktree).path(), name + "-other/config/dev.env", "SIBLING=1\n");
    link(f, ".env", "../" + name + "-other/config/dev.env");

    const CleanupReceipt receipt = f.execute(f.plan());

    ASSERT_EQ(receipt.outcome, CleanupOutcome::succeeded) << summaryOf(receipt);
    const std::vector<RecoveryVaultEntry> entries = f.vault->entries();
    const RecoveryVaultEntry* kept = entryOf(entries, ".env");
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->reason.endsWith(", not what it points to.")) << kept->reason.toStdString();
    const QString checkout = f.sandbox.filePath("elsewhere/" + name);
    f.git(f.repository, {"worktree", "add", "--quiet", checkout, "feature"});
    ASSERT_TRUE(f.vault->restore(*kept, checkout + "/.env"));
    EXPECT_EQ(linkText(checkout + "/.env"), sibling);
    EXPECT_EQ(contents(checkout + "/.env"), "SIBLING=1\n");
}

} // namespace CleanupRunLinkedFiles
