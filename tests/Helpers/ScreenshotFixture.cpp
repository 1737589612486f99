// Prepares the private home of scripts/screenshots beyond its one repository: a week of free-space
// history (hourly, falling with a daily wobble) and the given folder as a watched folder, with
// a few more repositories of different sizes in it and build output a developer would have
// (installed packages, a Cargo target, a Python cache); beside it two more watched folders, one
// over its own warning threshold and one never scanned (its alerts snoozed, so a rescan of every
// folder passes it over); a cleanup history of four runs, and the local files two of them kept in
// the Recovery Vault. Beside those, "harbor", whose origin is a bare repository next to the
// folder, with three linked worktrees holding work to preserve for the cleanup review's shots:
// harbor-checkout-flow (reviewed), harbor-search-tuning (cleaned, its push held for a few seconds
// by a hook so the shot finds it running) and harbor-release-notes (cleaned to its receipt), and
// three more that are safe to clean, preserved remotely, or in need of review.
//   tallowmere_screenshot_fixture <folder>
#include "Persistence/JsonFileStore.h"
#include "Persistence/StorageHistoryFile.h"
#include "Persistence/StorageHistoryStore.h"
#include "Persistence/WatchedFolderStore.h"
#include "Services/Cleanup/CleanupReceiptStore.h"
#include "Services/RecoveryVault/RecoveryVaultService.h"
#include "Shared/Foundation/ApplicationSupport.h"
#include "Shared/Foundation/Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/time.h>

namespace {

bool git(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Dev"), QStringLiteral("-c"),
                                                     QStringLiteral("user.email=dev@example.com")} + arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

// A repository with one file of `bytes` bytes committed, and a linked worktree beside it when
// `linked` names one.
bool makeRepository(const QString& folder, const QString& name, qint64 bytes, const QString& linked)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (!QDir().mkpath(path) || !git(path, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}))
        return false;
    QFile data(path + QStringLiteral("/assets.bin"));
    // Written out rather than sparse, so the sizes on disk are the sizes shown.
    if (!data.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1 << 20, 'x');
    for (qint64 written = 0; written < bytes; written += block.size()) {
        if (data.write(block.left(static_cast<qsizetype>(std::min<qint64>(block.size(), bytes - written)))) < 0)
            return false;
    }
    data.close();
    if (!git(path, {QStringLiteral("add"), QStringLiteral(".")}) || !git(path, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")}))
        return false;
    if (!linked.isEmpty())
        return git(path, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"), linked,
                          folder + QLatin1Char('/') + name + QLatin1Char('-') + linked});
    return true;
}

// Copies files of a worktree that is about to go into the vault, as the run of `receiptID` would,
// and returns where the copies are kept. `files` are relative paths and their contents.
QStringList archive(RecoveryVaultService& vault, const QString& repository, const QUuid& receiptID, int retentionDays,
                    const QList<std::pair<QString, QByteArray>>& files)
{
    QTemporaryDir worktree;
    QList<IgnoredEntry> entries;
    for (const auto& [relativePath, contents] : files) {
        const QString path = worktree.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            return {};
        file.close();
        const bool sensitive = relativePath.section(QLatin1Char('/'), -1).startsWith(QStringLiteral(".env"))
            || relativePath.endsWith(QStringLiteral(".pem"));
        entries.append(IgnoredEntry{relativePath, relativePath, false, contents.size(), std::nullopt,
                                    sensitive ? IgnoredEntryClass::sensitive : IgnoredEntryClass::unknown});
    }
    const auto archived = vault.archive(entries, worktree.path(), repository, receiptID, retentionDays);
    if (!archived)
        return {};
    QStringList stored;
    for (const RecoveryVaultEntry& entry : *archived)
        stored.append(entry.storedPath);
    return stored;
}

CleanupReceipt receipt(const QString& folder, const QString& repository, const QString& branch, const QDateTime& date)
{
    CleanupReceipt made;
    made.id = QUuid::createUuid();
    made.date = date;
    made.repositoryName = repository;
    made.repositoryRoot = folder + QLatin1Char('/') + repository;
    made.worktreePath = made.repositoryRoot + QLatin1Char('-') + branch.section(QLatin1Char('/'), -1);
    made.originalBranch = branch;
    made.originalHeadSHA = QStringLiteral("4c1d9e0b7a2f35e8d6c0b9a1f2e3d4c5b6a79801");
    return made;
}

// Four runs, newest first once loaded: one that preserved everything and removed the worktree,
// one that stopped at the push, one that preserved the work but could not remove the worktree,
// and one that cleaned a merged worktree with nothing to preserve.
bool writeHistory(const QString& folder, const QDateTime& now)
{
    // The vault dates its copies by this clock: at the end of the run that made them.
    const auto clock = std::make_shared<ManualClock>(now.addSecs(-2 * 3600));
    RecoveryVaultService vault(100 * 1024 * 1024, JsonFileStoreOptions{std::nullopt, clock});
    CleanupReceiptStore receipts;

    CleanupReceipt merged = receipt(folder, QStringLiteral("ledger"), QStringLiteral("fix/rounding"), now.addDays(-6));
    merged.safety = WorktreeSafety::cleanMerged;
    merged.sizeBeforeBytes = 1'240'000'000;
    merged.removalSucceeded = true;
    merged.reclaimedBytes = merged.sizeBeforeBytes;
    merged.finalStage = CleanupStage::completed;
    merged.outcome = CleanupOutcome::succeeded;

    CleanupReceipt kept = receipt(folder, QStringLiteral("pilot"), QStringLiteral("spike/telemetry"), now.addDays(-2));
    kept.safety = WorktreeSafety::committedButUnpushed;
    kept.sizeBeforeBytes = 310'000'000;
    kept.recoveryBranch = QStringLiteral("tallowmere/recovery/pilot-20261212-174210");
    kept.preservedCommitSHA = QStringLiteral("9f2b6c41d07e8a35b1c4e2f90d6a7b38c5e1f042");
    kept.remoteHost = QStringLiteral("github.com");
    kept.errorSummary = QStringLiteral("git worktree remove failed (exit 128): fatal: '") + kept.worktreePath
        + QStringLiteral("' contains modified or untracked files, use --force to delete it");
    kept.finalStage = CleanupStage::removingWorktree;
    kept.outcome = CleanupOutcome::partiallyCompleted;

    CleanupReceipt refused = receipt(folder, QStringLiteral("orbit"), QStringLiteral("render-cache"), now.addDays(-1));
    refused.safety = WorktreeSafety::dirtyTrackedChanges;
    refused.sizeBeforeBytes = 52'000'000;
    refused.recoveryBranch = QStringLiteral("tallowmere/recovery/orbit-20261213-091502");
    refused.errorSummary = QStringLiteral("git push failed (exit 1): ! [remote rejected] tallowmere/recovery/orbit-20261213-091502 "
                                          "-> tallowmere/recovery/orbit-20261213-091502 (protected branch hook declined)");
    refused.finalStage = CleanupStage::pushing;
    refused.outcome = CleanupOutcome::failed;

    CleanupReceipt preserved = receipt(folder, QStringLiteral("orbit"), QStringLiteral("feature/login-flow"), now.addSecs(-2 * 3600));
    preserved.safety = WorktreeSafety::sensitiveIgnoredFiles;
    preserved.sizeBeforeBytes = 612'000'000;
    preserved.recoveryBranch = QStringLiteral("tallowmere/recovery/orbit-20261214-224807");
    preserved.preservedCommitSHA = QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4");
    preserved.remoteHost = QStringLiteral("github.com");
    preserved.pullRequestURL = QStringLiteral("https://github.com/acme/orbit/pull/128");
    preserved.pullRequestNumber = 128;
    preserved.recoveryVaultPaths = archive(vault, QStringLiteral("orbit"), preserved.id, 30,
                                           {{QStringLiteral(".env.local"), "API_TOKEN=placeholder\nREGION=eu-west-1\n"},
                                            {QStringLiteral("config/dev-cert.pem"), QByteArray(1704, 'k')},
                                            {QStringLiteral("notes/login-edge-cases.md"), QByteArray(5230, 'n')}});
    preserved.removalSucceeded = true;
    preserved.reclaimedBytes = preserved.sizeBeforeBytes;
    preserved.finalStage = CleanupStage::completed;
    preserved.outcome = CleanupOutcome::succeeded;

    clock->set(kept.date);
    kept.recoveryVaultPaths = archive(vault, QStringLiteral("pilot"), kept.id, 0,
                                      {{QStringLiteral("scratch/telemetry-sample.json"), QByteArray(48'200, 's')}});
    if (preserved.recoveryVaultPaths.size() != 3 || kept.recoveryVaultPaths.size() != 1)
        return false;

    for (const CleanupReceipt& each : {merged, kept, refused, preserved})
        receipts.append(each);
    return receipts.all().size() == 4;
}

// A file of `bytes` bytes at `path`, making its folders. Written out, not sparse, so the scanner
// (which counts allocated blocks) sees its size.
bool writeFile(const QString& path, qint64 bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1 << 16, 'd');
    for (qint64 written = 0; written < bytes; written += block.size()) {
        if (file.write(block.constData(), std::min<qint64>(block.size(), bytes - written)) < 0)
            return false;
    }
    return true;
}

// Untracked build output inside the repositories, as a developer's checkout would hold it.
bool makeBuildOutput(const QString& folder)
{
    return writeFile(folder + QStringLiteral("/orbit/node_modules/react-dom/index.js"), 9 << 20)
        && writeFile(folder + QStringLiteral("/orbit/node_modules/typescript/lib/tsc.js"), 6 << 20)
        && writeFile(folder + QStringLiteral("/pilot/target/debug/pilot"), 14 << 20)
        && writeFile(folder + QStringLiteral("/ledger/tools/__pycache__/report.cpython-312.pyc"), 96 << 10);
}

// A watched folder as the store holds it after earlier runs sized it.
bool watch(WatchedFolderStore& store, const QString& path, std::optional<qint64> previous, std::optional<qint64> last,
           qint64 scannedSecondsAgo, std::optional<qint64> warningBytes, bool snoozed = false)
{
    const Result<WatchedFolder> added = store.add(path);
    if (!added)
        return false;
    WatchedFolder folder = *added;
    folder.previousSizeBytes = previous;
    folder.lastKnownSizeBytes = last;
    if (last)
        folder.lastScanAt = QDateTime::currentDateTimeUtc().addSecs(-scannedSecondsAgo);
    folder.warningBytes = warningBytes;
    if (snoozed)
        folder.snoozedUntil = QDateTime::currentDateTimeUtc().addDays(1);
    return bool(store.update(folder));
}

// A file holding exactly `contents`, making its folders.
bool writeContents(const QString& path, const QByteArray& contents)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Two hours old: the review stops at files changed minutes ago as work in progress.
bool backdate(const QString& path)
{
    const timeval then{QDateTime::currentSecsSinceEpoch() - 7200, 0};
    const timeval times[2] = {then, then};
    return ::lutimes(QFile::encodeName(path).constData(), times) == 0;
}

bool makeHarbor(const QString& folder)
{
    const QString remote = QDir::cleanPath(QDir(folder).absoluteFilePath(QStringLiteral("../remotes/harbor.git")));
    const QString path = folder + QStringLiteral("/harbor");
    if (!QDir().mkpath(remote) || !git(remote, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), QStringLiteral("-b"), QStringLiteral("main")})
        || !QDir().mkpath(path) || !git(path, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}))
        return false;
    if (!git(path, {QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Dev")})
        || !git(path, {QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("dev@example.com")})
        || !writeContents(path + QStringLiteral("/.gitignore"), ".env\nnode_modules/\nnotes/\nsecrets/\nkeys/\n*.pem\n")
        || !writeContents(path + QStringLiteral("/README.md"), "# Harbor\n")
        || !git(path, {QStringLiteral("add"), QStringLiteral(".")})
        || !git(path, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")})
        || !git(path, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), remote})
        || !git(path, {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"), QStringLiteral("main")})
        || !git(path, {QStringLiteral("remote"), QStringLiteral("set-head"), QStringLiteral("origin"), QStringLiteral("main")}))
        return false;
    const QString hook = path + QStringLiteral("/.git/hooks/pre-push");
    if (!writeContents(hook, "#!/bin/sh\ncase \"$PWD\" in *search-tuning) sleep 6 ;; esac\nexit 0\n")
        || !QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    for (const QString& branch : {QStringLiteral("checkout-flow"), QStringLiteral("search-tuning"), QStringLiteral("release-notes")}) {
        const QString worktree = path + QLatin1Char('-') + branch;
        if (!git(path, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"), branch, worktree})
            || !writeContents(worktree + QStringLiteral("/README.md"), "# Harbor\n\nCheckout now keeps the basket.\n")
            || !writeContents(worktree + QStringLiteral("/src/checkout.ts"), "export const basket = [];\n")
            || !writeContents(worktree + QStringLiteral("/.env"), "STRIPE_KEY=sk_test_local\n")
            || !writeContents(worktree + QStringLiteral("/node_modules/left-pad/index.js"), QByteArray(24 << 10, 'x'))
            || !writeContents(worktree + QStringLiteral("/notes/ideas.md"), "- ask about refunds\n"))
            return false;
        // The reviewed one also holds a sensitive folder, whose files the Recovery Vault takes one
        // by one, a key dump over its size limit, and an untracked "id_rsa" linked to a key in an
        // ignored folder of plain names, which the vault keeps beside the link; the one cleaned to
        // its receipt a sensitive folder too, checked in the vault afterwards.
        if (branch == QLatin1String("checkout-flow")
            && (!writeContents(worktree + QStringLiteral("/secrets/staging.json"), "{}\n")
                || !writeContents(worktree + QStringLiteral("/prod-dump.pem"), QByteArray(9 << 20, 'k'))
                || !writeContents(worktree + QStringLiteral("/keys/deploy"), "-----BEGIN OPENSSH PRIVATE KEY-----\nplaceholder\n")
                || !QFile::link(QStringLiteral("keys/deploy"), worktree + QStringLiteral("/id_rsa"))))
            return false;
        if (branch == QLatin1String("release-notes")
            && !writeContents(worktree + QStringLiteral("/secrets/deploy.key"), "-----BEGIN KEY-----\nplaceholder\n"))
            return false;
        if (!backdate(worktree) || !backdate(worktree + QStringLiteral("/.git")))
            return false;
    }
    // Beside them, one worktree in each other verdict a user can act on: nothing of its own (safe
    // to clean), its commit pushed to its upstream (preserved remotely), and nothing but an
    // ignored key file (needs review).
    const QString typo = path + QStringLiteral("-docs-typo");
    const QString pushed = path + QStringLiteral("-pushed-fix");
    const QString config = path + QStringLiteral("-local-config");
    if (!git(path, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("docs-typo"), typo})
        || !git(path, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("pushed-fix"), pushed})
        || !writeContents(pushed + QStringLiteral("/src/retry.ts"), "export const attempts = 3;\n")
        || !git(pushed, {QStringLiteral("add"), QStringLiteral(".")})
        || !git(pushed, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Retry payments three times")})
        || !git(pushed, {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("origin"), QStringLiteral("pushed-fix")})
        || !git(path, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("local-config"), config})
        || !writeContents(config + QStringLiteral("/.env"), "STRIPE_KEY=sk_test_other\n"))
        return false;
    for (const QString& worktree : {typo, pushed, config}) {
        if (!backdate(worktree) || !backdate(worktree + QStringLiteral("/.git")))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tallowmere_screenshot_fixture <folder>\n");
        return 64;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!makeRepository(folder, QStringLiteral("orbit"), 48 << 20, QStringLiteral("render-cache"))
        || !makeRepository(folder, QStringLiteral("ledger"), 12 << 20, {})
        || !makeRepository(folder, QStringLiteral("pilot"), 4 << 20, QStringLiteral("spike")) || !makeHarbor(folder)) {
        std::fprintf(stderr, "Could not make the repositories under %s\n", qUtf8Printable(folder));
        return 1;
    }
    const QString home = QFileInfo(folder).path();
    if (!makeBuildOutput(folder) || !writeFile(home + QStringLiteral("/Downloads/datasets/census.csv"), 30 << 20)
        || !writeFile(home + QStringLiteral("/Downloads/installer.iso"), 22 << 20)
        || !QDir().mkpath(home + QStringLiteral("/scratch"))) {
        std::fprintf(stderr, "Could not make the folders under %s\n", qUtf8Printable(home));
        return 1;
    }

    if (!ApplicationSupport::ensureDirectory(ApplicationSupport::directory())) {
        std::fprintf(stderr, "Could not make the application folder\n");
        return 1;
    }
    WatchedFolderStore folders;
    if (!watch(folders, folder, 64 << 20, 71 << 20, 2 * 3600, std::nullopt)
        || !watch(folders, home + QStringLiteral("/Downloads"), 50 << 20, 52 << 20, 26 * 3600, 40 << 20)
        || !watch(folders, home + QStringLiteral("/scratch"), std::nullopt, std::nullopt, 0, std::nullopt, true)) {
        std::fprintf(stderr, "Could not watch the folders beside %s\n", qUtf8Printable(folder));
        return 1;
    }

    // Hourly samples of the week before now, ending near the volume's real free space.
    const QStorageInfo volume(folder);
    const qint64 total = volume.bytesTotal();
    const qint64 free = volume.bytesAvailable();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    StorageHistoryFile history;
    constexpr int hours = 7 * 24 - 1;
    for (int hour = hours; hour >= 1; --hour) {
        const double fall = 0.0009 * total * hour / 24.0;
        const double wobble = 0.004 * total * std::sin(hour / 5.0);
        const auto available = static_cast<qint64>(std::clamp(free + fall + wobble, 0.0, double(total)));
        history.samples.push_back({now.addSecs(-hour * 3600), available, total});
    }
    JsonFileStore<StorageHistoryFile> store(QString::fromLatin1(StorageHistoryStore::fileName), {}, StorageHistoryFile::coding());
    if (!store.save(history)) {
        std::fprintf(stderr, "Could not write the history\n");
        return 1;
    }
    if (!writeHistory(folder, now)) {
        std::fprintf(stderr, "Could not write the cleanup history and the Recovery Vault\n");
        return 1;
    }
    return 0;
}
