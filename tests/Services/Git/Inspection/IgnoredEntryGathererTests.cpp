#include "Services/FileSystem/DirectorySizeScanner.h"
#include "Services/Git/GitPorcelainParser.h"
#include "Services/Git/Inspection/IgnoredEntryGatherer.h"
#include "Services/Git/Inspection/IgnoredFolderWalk.h"
#include "Support/GitWorktreeFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

void PrintTo(const IgnoredEntry& entry, std::ostream* out)
{
    *out << QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

using namespace std::chrono_literals;

constexpr qint64 FourHundredMegabytes = 400'000'000;

// A real scanner whose walks are counted per folder name; a folder named "node_modules" reports
// 400 MB without being walked, so a fresh cached size of that order costs nothing to make.
class IgnoredEntries : public ::testing::Test {
protected:
    GitWorktreeFixture fixture;
    QString worktree = fixture.addWorktree("work");
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::mutex mutex;
    QStringList walked;
    DirectorySizeScanner scanner{2, 60s, clock, [this](const QString& path, std::stop_token stop) {
                                     {
                                         std::lock_guard lock(mutex);
                                         walked.append(QFileInfo(path).fileName());
                                     }
                                     if (path.endsWith("/node_modules")) {
                                         DirectoryScanResult result;
                                         result.path = path;
                                         result.totalBytes = FourHundredMegabytes;
                                         result.scannedAt = clock->now();
                                         return Result<DirectoryScanResult>(result);
                                     }
                                     return DirectorySizeScanner::scan(path, std::move(stop), *clock);
                                 }};
    IgnoredEntryGatherer gatherer{scanner};

    QStringList ignoredPathsFromGit() const
    {
        const QByteArray status = fixture.sandbox.git(
            worktree, {"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=matching"});
        return GitPorcelainParser::parseStatus(status).ignoredPaths;
    }
    qint64 measured(const QString& relative) const
    {
        return DirectorySizeScanner::scan(worktree + "/" + relative).value().totalBytes;
    }
    QStringList walkedNames()
    {
        std::lock_guard lock(mutex);
        return walked;
    }
};

TEST_F(IgnoredEntries, ClassifiedSizedAndLargestFirst)
{
    fixture.writeIgnored(worktree, "node_modules/pkg/index.js");
    fixture.writeIgnored(worktree, "notes/draft.md", 2 * 1024 * 1024);
    fixture.writeIgnored(worktree, "logs/a.log", 40000);
    fixture.writeIgnored(worktree, "config/.env", 20000);
    fixture.writeIgnored(worktree, ".env", 4096);
    ASSERT_TRUE(scanner.size(worktree + "/node_modules", false).has_value());

    const QStringList ignoredPaths = ignoredPathsFromGit();
    EXPECT_EQ(ignoredPaths, (QStringList{".env", "config/.env", "logs/a.log", "node_modules/", "notes/"}));
    const QList<IgnoredEntry> entries = gatherer.ignoredEntries(worktree, ignoredPaths);

    ASSERT_EQ(entries.size(), 5);
    const auto modified = [&](const QString& name) {
        return std::optional(QFileInfo(worktree + "/" + name).lastModified().toUTC());
    };
    const auto allocated = [&](const QString& name) {
        return DirectorySizeScanner::allocatedSize(worktree + "/" + name).value();
    };
    // Wholly ignored folders are one entry each.
    EXPECT_EQ(entries[0], (IgnoredEntry{"node_modules", "node_modules", true, FourHundredMegabytes,
                                        modified("node_modules"), IgnoredEntryClass::rebuildable}));
    EXPECT_EQ(entries[1], (IgnoredEntry{"notes", "notes", true, measured("notes"), modified("notes"),
                                        IgnoredEntryClass::unknown}));
    EXPECT_GE(entries[1].sizeBytes, 2 * 1024 * 1024);
    // An ignored file inside a folder that is not ignored keeps its path, and is classified by its
    // own name: "config/.env" is as sensitive as ".env".
    EXPECT_EQ(entries[2], (IgnoredEntry{"logs/a.log", "logs/a.log", false, allocated("logs/a.log"),
                                        modified("logs/a.log"), IgnoredEntryClass::unknown}));
    EXPECT_EQ(entries[3], (IgnoredEntry{"config/.env", "config/.env", false, allocated("config/.env"),
                                        modified("config/.env"), IgnoredEntryClass::sensitive}));
    EXPECT_EQ(entries[4], (IgnoredEntry{".env", ".env", false, allocated(".env"), modified(".env"),
                                        IgnoredEntryClass::sensitive}));
    EXPECT_GT(entries[2].sizeBytes, entries[3].sizeBytes);
    EXPECT_GT(entries[3].sizeBytes, entries[4].sizeBytes);
    // The rebuildable folder came from the cache; the other folder was measured once.
    EXPECT_EQ(walkedNames(), (QStringList{"node_modules", "notes"}));
}

// Git names a wholly ignored folder alone; the sensitive files beneath it are entries of their own.
TEST_F(IgnoredEntries, SensitiveFilesInsideAnIgnoredFolderAreEntriesOfTheirOwn)
{
    fixture.sandbox.writeFile(fixture.repository, ".git/info/exclude", "local/\nkeys/\nscratch/\n");
    fixture.writeIgnored(worktree, "local/.env", 100);
    fixture.writeIgnored(worktree, "local/id_rsa", 3000);
    fixture.writeIgnored(worktree, "local/readme.txt", 10);
    fixture.writeIgnored(worktree, "keys/server.pem", 5000);
    fixture.writeIgnored(worktree, "notes/draft.md", 10);
    fixture.writeIgnored(worktree, "node_modules/pkg/.env", 10);
    // More entries than the walk looks at: what lies past them (a ".env" too) is not known.
    ASSERT_TRUE(QDir().mkpath(worktree + "/scratch"));
    for (int index = 0; index <= IgnoredFolderWalk::entryLimit; ++index)
        ASSERT_TRUE(QFile(worktree + QString("/scratch/run-%1.csv").arg(index)).open(QIODevice::WriteOnly));
    fixture.writeIgnored(worktree, "scratch/zz/.env", 10);

    const QStringList ignoredPaths = ignoredPathsFromGit();
    EXPECT_EQ(ignoredPaths, (QStringList{"keys/", "local/", "node_modules/", "notes/", "scratch/"}));
    const QList<IgnoredEntry> entries = gatherer.ignoredEntries(worktree, ignoredPaths);

    QStringList described;
    for (const IgnoredEntry& entry : entries)
        described.append(entry.relativePath + " " + toRaw(entry.classification) + (entry.isDirectory ? " folder" : "")
                         + (entry.contentsUnchecked ? " unchecked" : ""));
    described.sort();
    EXPECT_EQ(described, (QStringList{"keys unknown folder", "keys/server.pem sensitive", "local unknown folder",
                                      "local/.env sensitive", "local/id_rsa sensitive", "node_modules rebuildable folder",
                                      "notes unknown folder", "scratch unknown folder unchecked"}));
    const auto found = std::ranges::find(entries, QString("keys/server.pem"), &IgnoredEntry::relativePath);
    ASSERT_NE(found, entries.end());
    EXPECT_EQ(*found, (IgnoredEntry{"keys/server.pem", "keys/server.pem", false,
                                    DirectorySizeScanner::allocatedSize(worktree + "/keys/server.pem").value(),
                                    QFileInfo(worktree + "/keys/server.pem").lastModified().toUTC(),
                                    IgnoredEntryClass::sensitive}));
}

TEST_F(IgnoredEntries, RebuildableFoldersAreNeverWalked)
{
    fixture.writeIgnored(worktree, "node_modules/pkg/index.js");
    fixture.writeIgnored(worktree, "target/debug/app", 64 * 1024);
    fixture.writeIgnored(worktree, "data/set.csv", 8192);
    ASSERT_TRUE(scanner.size(worktree + "/node_modules", false).has_value());
    clock->advance(61s); // the cached size has gone stale

    const QList<IgnoredEntry> entries = gatherer.ignoredEntries(worktree, {"node_modules/", "target/", "data/"});
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, "data");
    EXPECT_EQ(entries[0].sizeBytes, measured("data"));
    for (const IgnoredEntry& entry : entries.mid(1)) {
        EXPECT_EQ(entry.classification, IgnoredEntryClass::rebuildable);
        EXPECT_TRUE(entry.isDirectory);
        EXPECT_EQ(entry.sizeBytes, 0) << entry.name.toStdString();
        EXPECT_FALSE(entry.sizeIsMeasured) << entry.name.toStdString();
    }
    EXPECT_TRUE(entries[0].sizeIsMeasured);
    EXPECT_EQ(entries[1].name, "node_modules");
    EXPECT_EQ(walkedNames(), (QStringList{"node_modules", "data"}));
}

TEST_F(IgnoredEntries, TiesVanishedEntriesLinksAndNothingAtAll)
{
    fixture.writeIgnored(worktree, "second.log", 4096);
    fixture.writeIgnored(worktree, "first.log", 4096);
    const QString outside = fixture.sandbox.writeFile(fixture.sandbox.path(), "outside/big.bin", QByteArray(1 << 20, 'x'));
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), worktree + "/build"));

    const QList<IgnoredEntry> entries = gatherer.ignoredEntries(worktree, {"second.log", "gone/", "first.log", "build"});
    ASSERT_EQ(entries.size(), 4);
    // Equal sizes keep the order in which their names first appeared.
    EXPECT_EQ(entries[0].name, "second.log");
    EXPECT_EQ(entries[1].name, "first.log");
    // A vanished entry: not a folder, no size, no date.
    EXPECT_EQ(entries[2], (IgnoredEntry{"gone", "gone", false, 0, std::nullopt, IgnoredEntryClass::unknown}));
    // A link is listed as itself: not a folder, its own size, never what it points to.
    EXPECT_EQ(entries[3].name, "build");
    EXPECT_FALSE(entries[3].isDirectory);
    EXPECT_LT(entries[3].sizeBytes, 1 << 20);
    EXPECT_TRUE(entries[3].modifiedAt.has_value());
    EXPECT_TRUE(walkedNames().isEmpty());

    EXPECT_TRUE(gatherer.ignoredEntries(worktree, {}).isEmpty());
    EXPECT_TRUE(walkedNames().isEmpty());
}

// Every link carries its text, wherever it leads: into the worktree as well as out of it or to
// nothing. It is measured as the link, never walked.
TEST_F(IgnoredEntries, EveryLinkCarriesItsText)
{
    fixture.sandbox.writeFile(worktree, "config/secrets/db.key", QByteArray(1 << 20, 'k'));
    fixture.sandbox.writeFile(worktree, "config/.env.dev", "TOKEN=dev\n");
    const QString outside = fixture.sandbox.writeFile(fixture.sandbox.path(), "app/.env", "TOKEN=main\n");
    const struct { QString link; QString text; } links[] = {
        {".secrets", "config/secrets"},
        {".env", "config/.env.dev"},
        {".env.main", outside},
        {".env.gone", "../nowhere/.env"},
    };
    QStringList paths;
    for (const auto& l : links) {
        ASSERT_TRUE(QFile::link(l.text, worktree + "/" + l.link));
        paths.append(l.link);
    }

    const QList<IgnoredEntry> entries = gatherer.ignoredEntries(worktree, paths);
    ASSERT_EQ(entries.size(), qsizetype(std::size(links)));
    for (const auto& l : links) {
        SCOPED_TRACE(l.link.toStdString());
        const auto entry = std::ranges::find(entries, l.link, &IgnoredEntry::relativePath);
        ASSERT_NE(entry, entries.cend());
        EXPECT_EQ(entry->linkTarget, l.text);
        EXPECT_EQ(entry->classification, IgnoredEntryClass::sensitive);
        EXPECT_FALSE(entry->isDirectory);
        EXPECT_LT(entry->sizeBytes, 1 << 20);
    }
    EXPECT_TRUE(walkedNames().isEmpty());
}

// What a link that looks sensitive leads to, followed as the system follows it, is sensitive too
// where git keeps none of it and nothing else keeps it: a file beneath an ignored folder becomes an
// entry of its own, an ignored folder is classified so (and loses the entries found beneath it),
// the untracked files of an untracked folder join the sensitive untracked ones, and a link on the
// way counts too. A circle of links ends nowhere; a tracked file, a place out of the worktree and
// what a plainly named link leads to are left as they are.
TEST_F(IgnoredEntries, WhatALinkThatLooksSensitiveLeadsToIsSensitiveToo)
{
    fixture.sandbox.writeFile(fixture.repository, ".git/info/exclude", "private/\nlocal/\nlinks/\nloop/\n.secrets\n.env*\nshortcut\n");
    fixture.sandbox.writeFile(worktree, "private/real", "key\n");
    fixture.sandbox.writeFile(worktree, "private/other", "other\n");
    fixture.sandbox.writeFile(worktree, "private/abs", "abs\n");
    fixture.sandbox.writeFile(worktree, "local/a.txt", "a\n");
    fixture.sandbox.writeFile(worktree, "local/.env", "TOKEN=1\n");
    fixture.sandbox.writeFile(worktree, "build/token", "token\n");
    fixture.sandbox.writeFile(worktree, "drafts/one.txt", "one\n");
    fixture.sandbox.writeFile(worktree, "drafts/two.txt", "two\n");
    const struct { QString link; QString text; } links[] = {
        {"id_rsa", "private/real"},          {".secrets", "local"},
        {".env.chain", "links/current"},     {"links/current", "../build/token"},
        {".env.loop", "loop/a"},             {"loop/a", "b"},
        {"loop/b", "a"},                     {".env.tracked", ".gitignore"},
        {".env.out", "../../elsewhere/.env"}, {"shortcut", "private/other"},
        {".env.abs", worktree + "/private/abs"}, {"credentials", "drafts"},
    };
    for (const auto& l : links) {
        QDir().mkpath(QFileInfo(worktree + "/" + l.link).absolutePath());
        ASSERT_TRUE(QFile::link(l.text, worktree + "/" + l.link)) << l.link.toStdString();
    }
    const GitStatusSummary status = GitPorcelainParser::parseStatus(fixture.sandbox.git(
        worktree, {"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=matching"}));
    QList<IgnoredEntry> untracked = gatherer.sensitiveUntrackedEntries(worktree, status.untrackedPaths);
    ASSERT_EQ(untracked.size(), 2);
    QList<IgnoredEntry> entries = gatherer.ignoredEntries(worktree, status.ignoredPaths);

    gatherer.addLinkedTargets(worktree, entries, untracked, status.untrackedPaths);

    QStringList described;
    for (const IgnoredEntry& entry : entries + untracked) {
        if (entry.linkedFrom || entry.classification != IgnoredEntryClass::sensitive)
            described.append(entry.relativePath + " " + toRaw(entry.classification) + (entry.isDirectory ? " folder" : "")
                             + (entry.isUntracked ? " untracked" : "") + (entry.linkedFrom ? " from " + *entry.linkedFrom : QString()));
    }
    described.sort();
    EXPECT_EQ(described, (QStringList{"build rebuildable folder", "build/token sensitive from .env.chain",
                                      "drafts/one.txt sensitive untracked from credentials",
                                      "drafts/two.txt sensitive untracked from credentials",
                                      "links unknown folder", "links/current sensitive from .env.chain",
                                      "local sensitive folder from .secrets", "loop unknown folder",
                                      "loop/a sensitive from .env.loop", "loop/b sensitive from .env.loop",
                                      "private unknown folder", "private/abs sensitive from .env.abs",
                                      "private/real sensitive from id_rsa", "shortcut unknown"}));
    const auto folder = std::ranges::find(entries, QString("local"), &IgnoredEntry::relativePath);
    ASSERT_NE(folder, entries.cend());
    EXPECT_EQ(folder->fileCount, 2);
    EXPECT_TRUE(std::ranges::is_sorted(entries, std::ranges::greater{}, &IgnoredEntry::sizeBytes));
}

// The links beneath a folder the vault keeps whole are followed too ("secrets/prod.json" to an
// untracked file, ".ssh/id_rsa" to an ignored one), and so are the links inside a folder a link
// made sensitive; links in build output or dependencies are not looked at. A folder a link makes an
// entry replaces the sensitive entries found beneath it, so nothing is listed twice.
TEST_F(IgnoredEntries, LinksInsideKeptFoldersAreFollowedAndNothingIsListedTwice)
{
    fixture.sandbox.writeFile(fixture.repository, ".git/info/exclude", "secrets/\n.ssh/\ndata/\nvault/\nnode_modules/\n.secrets*\n");
    fixture.sandbox.writeFile(worktree, "config/prod.json", "{\"password\": 1}\n");
    fixture.sandbox.writeFile(worktree, "config/other.json", "{\"other\": 1}\n");
    fixture.sandbox.writeFile(worktree, "deploy/notes.txt", "notes\n");
    fixture.sandbox.writeFile(worktree, "data/key.txt", "key\n");
    fixture.sandbox.writeFile(worktree, "data/creds/.env", "TOKEN=1\n");
    fixture.sandbox.writeFile(worktree, "data/creds/token.txt", "token\n");
    fixture.sandbox.writeFile(worktree, "vault/readme.txt", "readme\n");
    fixture.sandbox.writeFile(worktree, "node_modules/tool/cli.js", "cli\n");
    const struct { QString link; QString text; } links[] = {
        {"secrets/prod.json", "../config/prod.json"}, {".ssh/id_rsa", "../data/key.txt"},
        {".secrets", "data/creds"},                   {".secrets.vault", "vault"},
        {"vault/current", "../deploy/notes.txt"},     {"node_modules/.bin/cli", "../../config/other.json"},
    };
    for (const auto& l : links) {
        QDir().mkpath(QFileInfo(worktree + "/" + l.link).absolutePath());
        ASSERT_TRUE(QFile::link(l.text, worktree + "/" + l.link)) << l.link.toStdString();
    }
    const GitStatusSummary status = GitPorcelainParser::parseStatus(fixture.sandbox.git(
        worktree, {"status", "--porcelain=v2", "-z", "--untracked-files=all", "--ignored=matching"}));
    QList<IgnoredEntry> untracked = gatherer.sensitiveUntrackedEntries(worktree, status.untrackedPaths);
    QList<IgnoredEntry> entries = gatherer.ignoredEntries(worktree, status.ignoredPaths);

    gatherer.addLinkedTargets(worktree, entries, untracked, status.untrackedPaths);

    QStringList described;
    for (const IgnoredEntry& entry : entries + untracked) {
        if (entry.classification == IgnoredEntryClass::sensitive)
            described.append(entry.relativePath + (entry.isUntracked ? " untracked" : "")
                             + (entry.linkedFrom ? " from " + *entry.linkedFrom : QString()));
    }
    described.sort();
    EXPECT_EQ(described, (QStringList{".secrets", ".secrets.vault", ".ssh", "config/prod.json untracked from secrets/prod.json",
                                      "data/creds from .secrets", "data/key.txt from .ssh/id_rsa",
                                      "deploy/notes.txt untracked from vault/current", "secrets", "vault from .secrets.vault"}))
        << described.join(" / ").toStdString();
    EXPECT_TRUE(std::ranges::is_sorted(entries, std::ranges::greater{}, &IgnoredEntry::sizeBytes));
}

} // namespace
